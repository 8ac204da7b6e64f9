/*
 * Builds two sample books as files in a temporary folder and has the media library import them,
 * holding the caller until the coroutines finish. The library is loaded first, because whether it
 * is writable and already has a book decides if anything is built. Both files must then be written
 * before either is imported, and the folder has to outlive the import that reads from it.
 */
#include "SampleLibrary.h"

#include "library/LocalMediaLibrary.h"
#include "support/ZipBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace korvanel::sample {
namespace {

const QStringList catParagraphs{
    QStringLiteral("吾輩は猫である。名前はまだ無い。"),
    QStringLiteral("どこで生まれたのか、吾輩にはよく分からない。薄暗い所で鳴いていた事だけは覚えている。"),
    QStringLiteral("吾輩はここで初めて人間というものを見た。人間は本を読み、日本語で話し、ラーメンを食べる。"),
    QStringLiteral("その人間の家には犬もいた。犬は吾輩を見ると大きな声で鳴いた。"),
    QStringLiteral("夜になると、人間は机の前で本を開く。吾輩はその横で丸くなって眠る。"),
};

const QStringList bridgeParagraphs{
    QStringLiteral("川の上に古い橋がある。毎朝、猫がその橋を渡る。"),
    QStringLiteral("橋のそばには小さな本屋がある。本屋の主人は日本語の先生でもある。"),
    QStringLiteral("ある日、主人は猫に名前をつけた。その名前は誰にも教えなかった。"),
    QStringLiteral("猫は名前を呼ばれても振り向かない。それでも主人は毎日その名前を呼ぶ。"),
};

void wait(QCoro::Task<void> task)
{
    const auto done = std::make_shared<bool>(false);
    // The task and the flag are passed as parameters, not captured: the coroutine frame keeps its
    // own parameters across suspensions, while captures would stay in the lambda object.
    auto driver = [](QCoro::Task<void> inner, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        co_await std::move(inner);
        *finished = true;
    };
    auto running = driver(std::move(task), done);
    while (!*done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

QCoro::Task<void> import(LocalMediaLibrary& library, QStringList paths)
{
    for (const QString& path : paths) {
        auto importing = library.importFile(path, LocalMediaKind::book);
        const std::optional<LocalMediaItem> item = co_await std::move(importing);
        // A failed import is reported, with the path standing in when the library has no message,
        // and the loop goes on to the next book.
        if (!item)
            std::fprintf(stderr, "sample library: %s\n", qPrintable(library.errorMessage().value_or(path)));
    }
}

QString writeEpub(const QTemporaryDir& folder)
{
    test::EpubBuilder epub;
    epub.container(QStringLiteral("OEBPS/content.opf"))
        .package(QStringLiteral("OEBPS/content.opf"), QStringLiteral("吾輩は猫である（見本）"));
    // Enough chapters that the book opens at one page and reads the rest.
    for (int chapter = 0; chapter < 4; ++chapter) {
        QString body = QStringLiteral("<h1>第%1章</h1>").arg(chapter + 1);
        // Eight rounds of the five paragraphs give 40 per chapter, 160 in the book.
        for (int repeat = 0; repeat < 8; ++repeat) {
            for (const QString& paragraph : catParagraphs)
                body += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>");
        }
        epub.chapter(QStringLiteral("c%1").arg(chapter), QStringLiteral("OEBPS/chapter%1.xhtml").arg(chapter), body);
    }
    QString path = folder.filePath(QStringLiteral("吾輩は猫である.epub"));
    return epub.write(path) ? path : QString();
}

QString writeText(const QTemporaryDir& folder)
{
    QStringList paragraphs;
    for (int repeat = 0; repeat < 12; ++repeat)
        paragraphs += bridgeParagraphs;
    QString path = folder.filePath(QStringLiteral("橋のそばの本屋.txt"));
    // The file is a local, so returning closes it and flushes its buffer before the import opens
    // the path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(paragraphs.join(QStringLiteral("\n\n")).toUtf8()) < 0)
        return QString();
    return path;
}

} // namespace

void installSampleLibrary()
{
    LocalMediaLibrary library;
    wait(library.load());
    const QList<LocalMediaItem>& items = library.items();
    if (!library.canWrite() || std::any_of(items.cbegin(), items.cend(), [](const LocalMediaItem& item) {
            return item.kind == LocalMediaKind::book;
        }))
        return;
    QTemporaryDir folder;
    const QStringList paths{writeEpub(folder), writeText(folder)};
    // A writer returns a null string on failure; one failure drops both books.
    if (paths.contains(QString()))
        return;
    wait(import(library, paths));
}

} // namespace korvanel::sample
