#include "library/LocalMediaLibraryView.h"

#include "library/LocalMediaLibrary.h"

#include <utility>

namespace korvanel {

LocalMediaLibraryView::LocalMediaLibraryView(LocalMediaLibrary& library, LocalMediaKind kind, OpenFunction onOpen,
    QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_kind(kind)
    , m_onOpen(std::move(onOpen))
{
}

LocalMediaLibraryView::~LocalMediaLibraryView() = default;

} // namespace korvanel
