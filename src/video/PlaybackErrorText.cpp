/*
 * Turns an mpv error code into a fixed Russian phrase with one stateless switch; the phrases serve
 * as interface-text keys, so rewording one here also changes the key.
 */
#include "video/PlaybackErrorText.h"

#include <mpv/client.h>

namespace korvanel {

QString PlaybackErrorText::key(int errorCode)
{
    switch (errorCode) {
    case MPV_ERROR_LOADING_FAILED: return QStringLiteral("файл не удалось прочитать");
    case MPV_ERROR_AO_INIT_FAILED: return QStringLiteral("не удалось включить вывод звука");
    case MPV_ERROR_VO_INIT_FAILED: return QStringLiteral("не удалось включить вывод изображения");
    case MPV_ERROR_NOTHING_TO_PLAY: return QStringLiteral("в файле нет дорожек для воспроизведения");
    case MPV_ERROR_UNKNOWN_FORMAT: return QStringLiteral("формат файла не распознан");
    case MPV_ERROR_UNSUPPORTED: return QStringLiteral("формат файла не поддерживается");
    case MPV_ERROR_NOMEM: return QStringLiteral("не хватило памяти");
    // Zero, positive codes and unlisted negative ones all end here, so the key is never empty.
    default: return QStringLiteral("неизвестная ошибка проигрывателя");
    }
}

} // namespace korvanel
