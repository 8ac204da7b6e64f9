#pragma once
// The four values of the video module that the module container keeps for
// the life of the window, so the open video survives a module switch: the
// open item, the file that plays, its title and its subtitle track.

#include "video/VideoSubtitleCue.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace korvanel {

class VideoModuleValues : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QUuid>& selectedItemID() const { return m_selectedItemID; }
    const std::optional<QString>& videoPath() const { return m_videoPath; }
    const std::optional<QString>& videoTitle() const { return m_videoTitle; }
    const VideoSubtitleTrack& subtitles() const { return m_subtitles; }

    void setSelectedItemID(const std::optional<QUuid>& id)
    {
        m_selectedItemID = id;
        Q_EMIT changed();
    }
    void setVideoPath(const std::optional<QString>& path)
    {
        m_videoPath = path;
        Q_EMIT changed();
    }
    void setVideoTitle(const std::optional<QString>& title)
    {
        m_videoTitle = title;
        Q_EMIT changed();
    }
    void setSubtitles(const VideoSubtitleTrack& cues)
    {
        m_subtitles = cues;
        Q_EMIT subtitlesChanged();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();
    void subtitlesChanged();

private:
    std::optional<QUuid> m_selectedItemID;
    std::optional<QString> m_videoPath;
    std::optional<QString> m_videoTitle;
    VideoSubtitleTrack m_subtitles;
};

} // namespace korvanel
