#pragma once
// The settings screen's export and import of the local settings with the
// deck covers, as one ZIP archive (or a bare settings file on import). The
// screen's two buttons call startExport() and startImport(); the controller
// asks for a location through its chooser, runs the archive work on a worker
// while `busy` is true, and reports the outcome in `exportStatusKey`, the
// Russian key of the status text the configuration section shows.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace korvanel {

class KorvanelModel;
class SettingsStore;

// The two file dialogs; each gives the chosen path, or nothing when the user
// cancels. The default uses QFileDialog over the controller's parent widget,
// opened in dialogStartFolder().
struct SettingsArchiveChooser {
    std::function<std::optional<QString>()> chooseExportLocation;
    std::function<std::optional<QString>()> chooseImportFile;
};

class SettingsArchiveController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // `settings` and `model` must outlive the controller; `parent` (the
    // screen) is also the file dialogs' parent.
    SettingsArchiveController(SettingsStore& settings, KorvanelModel& model, QObject* parent = nullptr);
    ~SettingsArchiveController() override;

    // Where both file dialogs open: the user's Documents folder, or the home
    // folder when there is none; never the process's working directory.
    static QString dialogStartFolder();

    // Replaces the file dialogs (tests).
    void setChooser(SettingsArchiveChooser chooser) { m_chooser = std::move(chooser); }

    // True while an export or import runs; both buttons are disabled then.
    bool busy() const { return m_busy; }
    // "Конфигурация экспортирована", "Не удалось сохранить конфигурацию",
    // "Конфигурация импортирована", "Не удалось импортировать конфигурацию",
    // or nothing before the first outcome. A cancelled dialog keeps it.
    std::optional<QString> exportStatusKey() const { return m_exportStatusKey; }

public Q_SLOTS:
    // Asks for the archive's location, then writes it on a worker: the
    // settings file from the current settings and the stored covers.
    void startExport();
    // Asks for an archive or a bare settings file, reads and checks it on a
    // worker, then writes its covers and applies its settings; a file that
    // fails changes nothing.
    void startImport();

Q_SIGNALS:
    void busyChanged();
    void exportStatusKeyChanged();

private:
    void setBusy(bool value);
    void setExportStatusKey(const QString& key);

    SettingsStore& m_settings;
    KorvanelModel& m_model;
    SettingsArchiveChooser m_chooser;
    bool m_busy = false;
    std::optional<QString> m_exportStatusKey;
};

} // namespace korvanel
