#include "mining/PrimarySelectionTextSource.h"

#include "mining/X11SelectionReader.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <xcb/xcb.h>

#include <unistd.h>

namespace korvanel {

PrimarySelectionTextSource::PrimarySelectionTextSource(std::chrono::milliseconds bound)
    : m_reader(std::make_shared<X11SelectionReader>())
    , m_bound(bound)
{
}

PrimarySelectionTextSource::~PrimarySelectionTextSource() = default;

QCoro::Task<std::optional<CapturedText>> PrimarySelectionTextSource::extract()
{
    // Asked here, on the main thread: Qt's clipboard knows whether this
    // process holds PRIMARY.
    const bool ownedHere = qGuiApp && qGuiApp->clipboard()->supportsSelection() && qGuiApp->clipboard()->ownsSelection();
    // Qt hears only on its next event that another client took PRIMARY from
    // us; the owner the server named in the change tells at once. Qt's
    // windows carry the resource base of Qt's own connection.
    std::optional<std::pair<quint32, quint32>> ownClient;
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* connection = x11->connection()) {
            const xcb_setup_t* setup = xcb_get_setup(connection);
            ownClient = std::pair<quint32, quint32>(setup->resource_id_base, setup->resource_id_mask);
        }
    }
    const QString ownName = QGuiApplication::applicationDisplayName();
    const qint64 ownProcess = qint64(::getpid());
    std::shared_ptr<X11SelectionReader> reader = m_reader;
    const std::chrono::milliseconds bound = m_bound;

    // Nothing here touches the source once the worker runs: the source may be
    // gone when the read comes back.
    auto read = [reader, bound, ownedHere, ownClient, ownName, ownProcess]() -> std::optional<CapturedText> {
        if (!reader->takeChange())
            return std::nullopt;
        if (ownClient ? reader->lastOwnerIsClient(ownClient->first, ownClient->second) : ownedHere)
            return std::nullopt;
        std::optional<QString> text = reader->readPrimary(bound);
        if (!text || text->trimmed().isEmpty())
            return std::nullopt;
        CapturedText captured{*text, CapturedText::Source::accessibility, std::nullopt};
        if (const std::optional<X11SelectionReader::ActiveWindow> active = reader->activeWindow()) {
            if (active->processID == ownProcess)
                captured.sourceTitle = ownName.isEmpty() ? std::nullopt : std::optional<QString>(ownName);
            else
                captured.sourceTitle = active->title;
        }
        return captured;
    };
    QFuture<std::optional<CapturedText>> future = QtConcurrent::run(std::move(read));
    co_return co_await future;
}

} // namespace korvanel
