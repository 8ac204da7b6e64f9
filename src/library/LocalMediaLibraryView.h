#pragma once
// The library screen of one media kind: the shared store's items of that kind
// as cover cards, with search, sort, import, cover choice and deletion. The
// books, manga and video modules each show it while nothing is open; a
// clicked card goes to the module's open function.

#include "library/LocalMediaItem.h"

#include <QWidget>

#include <functional>

namespace korvanel {

class LocalMediaLibrary;

class LocalMediaLibraryView : public QWidget {
    Q_OBJECT
public:
    using OpenFunction = std::function<void(const LocalMediaItem&)>;

    // `library` must outlive the view.
    LocalMediaLibraryView(LocalMediaLibrary& library, LocalMediaKind kind, OpenFunction onOpen,
        QWidget* parent = nullptr);
    ~LocalMediaLibraryView() override;

    LocalMediaKind kind() const { return m_kind; }

private:
    LocalMediaLibrary& m_library;
    LocalMediaKind m_kind;
    OpenFunction m_onOpen;
};

} // namespace korvanel
