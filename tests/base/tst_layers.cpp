// The arrows between the libraries point down: every file under src/ may
// include headers of its own folder and of folders in lower layers only.
// The layer table below is the one in docs/ARCHITECTURE.md ("Layers and
// where code lives"); the test also checks that the two agree.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

// One row of the table. Only `rank` and `folders` take part in comparisons; `name` is a label and
// stays null in rows read from the document.
struct Layer {
    int rank;
    const char* name;
    QStringList folders;
};

// Lowest first. A folder may include its own headers and those of any folder
// whose rank is lower than its own; folders of one rank do not include one
// another. Folders that do not exist yet are listed so later work slots in.
const QList<Layer>& layers()
{
    // Built on the first call and shared afterwards, so references into it stay valid for the
    // whole run.
    static const QList<Layer> table{
        {0, "base", {QStringLiteral("base")}},
        {1, "records", {QStringLiteral("model")}},
        {2, "service client", {QStringLiteral("client")}},
        {3, "logic", {QStringLiteral("lookup")}},
        {4, "core", {QStringLiteral("core")}},
        {5, "interface kit", {QStringLiteral("ui")}},
        {6, "word views", {QStringLiteral("presentation")}},
        {7, "screens", {QStringLiteral("review"), QStringLiteral("decks"), QStringLiteral("mining"), QStringLiteral("library")}},
        {8, "screens over screens", {QStringLiteral("deckviews"), QStringLiteral("video"), QStringLiteral("manga")}},
        {9, "window", {QStringLiteral("shell")}},
        {10, "entry", {QStringLiteral("app")}},
    };
    return table;
}

// An empty result means the folder isn't listed. That differs from rank 0, which "base" holds, so
// callers must test the optional itself and not its number.
std::optional<int> rankOf(const QString& folder)
{
    for (const Layer& layer : layers()) {
        if (layer.folders.contains(folder))
            return layer.rank;
    }
    return std::nullopt;
}

// Why a file in `folder` may not include `header` ("folder/Name.h"), or
// nothing when it may. Headers without a folder (the file's neighbours, the
// generated BuildConfig.h) are always allowed.
std::optional<QString> refusal(const QString& folder, const QString& header)
{
    // Only the part before the first slash counts: "base/engines/MecabEngine.h" is judged as
    // "base".
    const qsizetype slash = header.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const QString target = header.left(slash);
    // Comes before the table lookup, so a folder may include its own headers even when it isn't
    // listed.
    if (target == folder)
        return std::nullopt;
    const std::optional<int> own = rankOf(folder);
    const std::optional<int> theirs = rankOf(target);
    // Both ranks must be known before they are compared. The including folder is checked first, so
    // when neither is listed the message names that one.
    if (!own)
        return QStringLiteral("folder \"%1\" is not in the layer table").arg(folder);
    if (!theirs)
        return QStringLiteral("\"%1\" is not in the layer table").arg(target);
    // With "ui" at 5 and "shell" at 9, a file in "ui" that includes "shell/LoginView.h" is refused
    // here, while the reverse falls through to the end and is allowed.
    if (*theirs > *own)
        return QStringLiteral("\"%1\" is a higher layer than \"%2\"").arg(target, folder);
    // Equal ranks are refused too, which keeps screens apart: "mining" and "review" are both 7.
    if (*theirs == *own)
        return QStringLiteral("\"%1\" and \"%2\" are in the same layer").arg(target, folder);
    return std::nullopt;
}

// Every quoted include of `path`, with its line number.
QList<std::pair<int, QString>> includesOf(const QString& path)
{
    // Matches quoted includes only, with spaces allowed around the `#`; includes in angle brackets
    // are skipped. The scan is by line and knows nothing of the preprocessor, so an include inside
    // an inactive `#if` branch counts as well.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<std::pair<int, QString>> found;
    int number = 0;
    while (!file.atEnd()) {
        // Raised before the match, so the numbers start at 1, as editors show them.
        ++number;
        const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            found.append({number, match.captured(1)});
    }
    return found;
}

// The build must define the macro as a string literal, since `QStringLiteral` accepts nothing
// else.
const QString sourceRoot = QStringLiteral(KORVANEL_SOURCE_ROOT);

} // namespace

class LayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Samples of each verdict `refusal` can give, checked without touching the disk. They rely on
    // the ranks in `layers()`, so moving a folder to another rank may call for changes here.
    void judgesIncludes_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own folder") << "ui"
                                    << "ui/KorvanelLabel.h" << true;
        QTest::newRow("neighbour") << "ui"
                                   << "KorvanelLabel.h" << true;
        QTest::newRow("generated") << "client"
                                   << "BuildConfig.h" << true;
        QTest::newRow("one layer down") << "shell"
                                        << "ui/KorvanelSheet.h" << true;
        QTest::newRow("logic below core") << "core"
                                          << "lookup/Resolver.h" << true;
        QTest::newRow("screen on the kit") << "review"
                                           << "ui/KorvanelLabel.h" << true;
        QTest::newRow("window on a screen") << "shell"
                                            << "decks/DecksModuleView.h" << true;
        QTest::newRow("kit on the window") << "ui"
                                           << "shell/LoginView.h" << false;
        QTest::newRow("core on the kit") << "core"
                                         << "ui/KorvanelStyles.h" << false;
        QTest::newRow("logic on core") << "lookup"
                                       << "core/KorvanelModel.h" << false;
        QTest::newRow("base on records") << "base"
                                         << "model/JSONValue.h" << false;
        QTest::newRow("screen on a screen") << "mining"
                                            << "review/ReviewModuleView.h" << false;
        // These two folders sit on neighbouring ranks, 8 over 7, so the include is fine in this
        // direction and refused in the next row.
        QTest::newRow("deck screens on the editors") << "deckviews"
                                                     << "decks/MoveCardsSheet.h" << true;
        QTest::newRow("editors on the deck screens") << "decks"
                                                     << "deckviews/DeckCoverStore.h" << false;
        QTest::newRow("unknown target") << "shell"
                                        << "gadgets/Gadget.h" << false;
        // The target "base" is listed, but the including folder isn't, and that alone is enough to
        // refuse.
        QTest::newRow("unknown folder") << "gadgets"
                                        << "base/Clock.h" << false;
    }

    void judgesIncludes()
    {
        QFETCH(QString, folder);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        QCOMPARE(!refusal(folder, header).has_value(), allowed);
    }

    void everyIncludePointsDown()
    {
        // Faults are gathered over the whole tree and reported together, so one run shows every
        // include to correct.
        QStringList faults;
        int files = 0;
        QDirIterator it(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(sourceRoot).relativeFilePath(path);
            // The first path component decides the layer, so files in nested folders are judged by
            // the top one. A file lying directly in the root yields its own name here, which has
            // no rank, and so it may not include from any folder.
            const QString folder = relative.section(QLatin1Char('/'), 0, 0);
            ++files;
            for (const auto& [line, header] : includesOf(path)) {
                if (const std::optional<QString> why = refusal(folder, header))
                    faults.append(QStringLiteral("src/%1:%2: includes \"%3\": %4").arg(relative).arg(line).arg(header, *why));
            }
        }
        // Without this a wrong root would find no files and pass with nothing checked.
        QVERIFY2(files > 0, qPrintable(sourceRoot));
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

    void everySourceFolderHasALayer()
    {
        // Goes from disk to table only, as the table may list folders that don't exist yet.
        const QStringList folders = QDir(sourceRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(!folders.isEmpty());
        for (const QString& folder : folders)
            QVERIFY2(rankOf(folder), qPrintable(QStringLiteral("src/%1 is not in the layer table").arg(folder)));
    }

    // The architecture document's table: rows "| rank | layer | `folder` … |".
    void documentedTableAgrees()
    {
        QFile document(sourceRoot + QStringLiteral("/../docs/ARCHITECTURE.md"));
        QVERIFY(document.open(QIODevice::ReadOnly | QIODevice::Text));
        // Captures the rank, the layer's name without padding, and the raw third cell. "| 3 |
        // logic | `src/lookup` |" gives "3", "logic" and the cell from which the next pattern
        // picks "lookup".
        static const QRegularExpression row(QStringLiteral("^\\|\\s*(\\d+)\\s*\\|\\s*([^|]+?)\\s*\\|([^|]*)\\|"));
        static const QRegularExpression folder(QStringLiteral("`src/([a-z]+)`"));
        QList<Layer> documented;
        bool inTable = false;
        const QStringList lines = QString::fromUtf8(document.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // The header row must be spelled and spaced exactly like this; lines before it are
            // ignored, other tables included.
            if (line.startsWith(QLatin1String("| rank |"))) {
                inTable = true;
                continue;
            }
            if (!inTable)
                continue;
            // The first line that doesn't start with a pipe ends the table, so later tables aren't
            // read.
            if (!line.startsWith(QLatin1Char('|')))
                break;
            const QRegularExpressionMatch match = row.match(line);
            if (!match.hasMatch())
                continue; // the separator row
            QStringList folders;
            // One cell may name several folders, and they are kept in the order written.
            for (auto it = folder.globalMatch(match.captured(3)); it.hasNext();)
                folders.append(it.next().captured(1));
            documented.append({match.captured(1).toInt(), nullptr, folders});
        }
        // A failed `QCOMPARE` leaves the function, so the loop below can index both lists by the
        // same `i`.
        QCOMPARE(documented.size(), layers().size());
        for (qsizetype i = 0; i < documented.size(); ++i) {
            QCOMPARE(documented[i].rank, layers()[i].rank);
            // The order of folders within a row matters, not just the set, so the document and
            // `layers()` must list them alike.
            QCOMPARE(documented[i].folders, layers()[i].folders);
        }
    }
};

QTEST_GUILESS_MAIN(LayersTest)
#include "tst_layers.moc"
