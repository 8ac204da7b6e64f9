#include "core/KorvanelModel.h"

#include "base/SettingsStore.h"
#include "core/ScreenCaptureAccess.h"
#include "model/KorvanelLocalization.h"

// The hot-key and screen-capture operations of the settings screen, and the
// automatic OCR switch. The published pair, the stored pair and the
// registered hot key move together; a refused registration changes none.

namespace korvanel {

void KorvanelModel::setHotKey(std::unique_ptr<GlobalHotKey> hotKey)
{
    m_hotKey = std::move(hotKey);
}

void KorvanelModel::beginGlobalShortcutRecording()
{
    // The pair stays in the hot key, so registering it again restores it.
    if (m_hotKey)
        m_hotKey->unregisterHotKey();
}

void KorvanelModel::updateGlobalShortcut(quint32 keyCode, quint32 modifiers)
{
    if (keyCode >= 128 || modifiers == 0)
        return;
    if (m_hotKey) {
        const quint32 oldKeyCode = m_hotKey->keyCode();
        const quint32 oldModifiers = m_hotKey->modifiers();
        m_hotKey->setCombination(keyCode, modifiers);
        if (!m_hotKey->registerHotKey()) {
            m_hotKey->setCombination(oldKeyCode, oldModifiers);
            (void)m_hotKey->registerHotKey(); // whatever it gives, the old pair stays published
            setStatus(KorvanelLocalization::text(QStringLiteral("Не удалось зарегистрировать сочетание клавиш.")));
            return;
        }
    }
    setGlobalShortcutKeyCode(keyCode);
    setGlobalShortcutModifiers(modifiers);
    m_settings.set(QStringLiteral("globalShortcutKeyCode"), qint64(keyCode));
    m_settings.set(QStringLiteral("globalShortcutModifiers"), qint64(modifiers));
    setStatus(KorvanelLocalization::text(QStringLiteral("Горячая клавиша обновлена.")));
}

void KorvanelModel::requestScreenCapturePermission()
{
    // X11 has no capture permission to request and the desktops have no
    // screen-recording settings page: check again and say so.
    setIsScreenCapturePermissionGranted(ScreenCaptureAccess::preflight());
    setStatus(KorvanelLocalization::text(QStringLiteral("Настройки записи экрана в системе недоступны.")));
}

void KorvanelModel::refreshScreenCapturePermission()
{
    setIsScreenCapturePermissionGranted(ScreenCaptureAccess::preflight());
}

void KorvanelModel::setAutoOCR(bool value)
{
    setIsAutoOCR(value);
    m_settings.set(QStringLiteral("autoOCR"), value);
    if (!value) {
        stopOCRMonitoring();
        return;
    }
    // Without capture the monitor still starts; its ticks are skipped until
    // the screen can be read (there is no permission to request on X11).
    startOCRMonitoring();
}

} // namespace korvanel
