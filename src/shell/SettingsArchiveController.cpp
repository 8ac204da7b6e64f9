/*
 * Carries an export or import from a file dialog on the main thread, through file work on a pool
 * thread, back to the main thread for the outcome. Settings and model are touched on the main
 * thread alone: an export takes its snapshot before the work is queued, an import applies the
 * result after the work has ended. The worker closures own copies of their inputs and turn
 * exceptions into a plain value, so the completion handlers see only success or failure. The busy
 * flag goes up before the work is queued and comes down last; both start methods return at once
 * while it is set.
 */
#include "shell/SettingsArchiveController.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "deckviews/DeckCoverStore.h"
#include "shell/KorvanelLocalConfiguration.h"
#include "shell/SettingsArchive.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace korvanel {

namespace {

const QString exported = QStringLiteral("Конфигурация экспортирована");
const QString exportFailed = QStringLiteral("Не удалось сохранить конфигурацию");
const QString imported = QStringLiteral("Конфигурация импортирована");
const QString importFailed = QStringLiteral("Не удалось импортировать конфигурацию");

// Runs the dialog modally and maps both a cancel and an empty selection to nullopt, so callers
// have one case to test.
std::optional<QString> chosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

SettingsArchiveChooser fileDialogs(QObject* owner)
{
    // The chooser's functions may be called after the owner is gone. QPointer turns null then, and
    // qobject_cast gives null for that as well as for an owner that is no widget; the dialog
    // simply opens without a parent.
    const QPointer<QObject> parent(owner);
    const auto parentWidget = [parent] { return qobject_cast<QWidget*>(parent.data()); };
    return {
        [parentWidget]() -> std::optional<QString> {
            QFileDialog dialog(parentWidget(), QString(), SettingsArchiveController::dialogStartFolder());
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setNameFilter(QStringLiteral("ZIP (*.zip)"));
            // Added when the typed name has no extension: "backup" becomes "backup.zip".
            // SettingsArchive::read() recognises an archive by that extension alone.
            dialog.setDefaultSuffix(QStringLiteral("zip"));
            dialog.selectFile(QStringLiteral("korvanel-settings.zip"));
            return chosenFile(dialog);
        },
        [parentWidget]() -> std::optional<QString> {
            QFileDialog dialog(parentWidget(), QString(), SettingsArchiveController::dialogStartFolder());
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setNameFilter(QStringLiteral("ZIP, JSON (*.zip *.ZIP *.json *.JSON)"));
            return chosenFile(dialog);
        },
    };
}

// Runs `work` on the thread pool and `done` with its result on the main
// thread, unless `owner` is gone by then.
template<class T, class Work, class Done>
void runOnWorker(QObject* owner, Work work, Done done)
{
    // The owner is both the watcher's parent and the connection's context, so once it is destroyed
    // `done` cannot run and may therefore capture the owner's `this`. The work itself is not
    // cancelled and still runs to its end.
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done = std::move(done)] {
        // Deferred, because the watcher is emitting this very signal and its result is still read
        // on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    // Set after the connection is made, so that even work that ends at once is reported.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

SettingsArchiveController::SettingsArchiveController(SettingsStore& settings, KorvanelModel& model, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_model(model)
    , m_chooser(fileDialogs(this->parent()))
{
}

SettingsArchiveController::~SettingsArchiveController() = default;

QString SettingsArchiveController::dialogStartFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() can name a folder that does not exist, hence the check on disk.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void SettingsArchiveController::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    Q_EMIT busyChanged();
}

void SettingsArchiveController::setExportStatusKey(const QString& key)
{
    // An unset optional differs from any key, so the first outcome always notifies; the same
    // outcome twice in a row emits nothing.
    if (m_exportStatusKey == key)
        return;
    m_exportStatusKey = key;
    Q_EMIT exportStatusKeyChanged();
}

void SettingsArchiveController::startExport()
{
    if (m_busy || !m_chooser.chooseExportLocation)
        return;
    const std::optional<QString> path = m_chooser.chooseExportLocation();
    if (!path || path->isEmpty())
        return;

    // The settings are read here, the files on the worker.
    QString coverDirectory;
    try {
        // Resolved before busy is set, so this early return has no flag to lower.
        coverDirectory = DeckCoverStore::coverDirectory();
    } catch (const DeckCoverStoreError&) {
        setExportStatusKey(exportFailed);
        return;
    }
    const QMap<QString, QString> fileNames = DeckCoverStore::storedFileNames(m_settings);
    KorvanelLocalConfiguration configuration = KorvanelLocalConfiguration::current(m_settings, m_model, {});

    setBusy(true);
    auto work = [configuration = std::move(configuration), fileNames, coverDirectory, path = *path]() mutable {
        try {
            const QList<DeckCoverStore::CoverFile> covers = DeckCoverStore::exportCoverFiles(fileNames, coverDirectory);
            // Built from the covers actually collected, not from `fileNames`, so the map in
            // "settings.json" names just the files handed to write() beside it.
            QMap<QString, QString> exportedNames;
            for (const DeckCoverStore::CoverFile& cover : covers)
                exportedNames.insert(cover.deckID, cover.fileName);
            configuration.deckCoverFiles = std::move(exportedNames);
            SettingsArchive::write(path, configuration.encoded(), covers);
            return true;
        } catch (const std::exception&) {
            // Left uncaught, the exception would surface on the main thread from the watcher's
            // result().
            return false;
        }
    };
    runOnWorker<bool>(this, std::move(work), [this](bool ok) {
        // The key changes before busy falls, so a listener to busyChanged already reads the new
        // outcome.
        setExportStatusKey(ok ? exported : exportFailed);
        setBusy(false);
    });
}

void SettingsArchiveController::startImport()
{
    if (m_busy || !m_chooser.chooseImportFile)
        return;
    const std::optional<QString> path = m_chooser.chooseImportFile();
    if (!path || path->isEmpty())
        return;

    setBusy(true);
    auto work = [path = *path]() -> std::optional<SettingsArchive::Contents> {
        try {
            return SettingsArchive::read(path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    runOnWorker<std::optional<SettingsArchive::Contents>>(
        this, std::move(work), [this](const std::optional<SettingsArchive::Contents>& contents) {
            // Everything has been read and checked: the covers are written
            // first, and the settings change only when that succeeded.
            bool ok = contents.has_value();
            // A bare file, or an archive whose settings hold no cover map, skips this step and
            // goes straight to the settings.
            if (ok && contents->isArchive && contents->configuration.deckCoverFiles) {
                try {
                    DeckCoverStore::importCoverFiles(contents->coverFiles, *contents->configuration.deckCoverFiles, m_settings);
                } catch (const DeckCoverStoreError&) {
                    ok = false;
                }
            }
            // `ok` starts from has_value() and can only drop to false afterwards, so the optional
            // holds a value here.
            if (ok)
                contents->configuration.apply(m_settings, m_model);
            setExportStatusKey(ok ? imported : importFailed);
            setBusy(false);
        });
}

} // namespace korvanel
