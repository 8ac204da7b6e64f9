/*
 * Finds the element that has the keyboard focus over the accessibility bus and copies out its
 * selected text. extract() first asks the one shared session whether the bus answers, then reads
 * this application's own widget in process when one of its windows has the focus. Otherwise the
 * session supplies the element, from the last focus event or from a walk of the active window, and
 * selectedText() and applicationName() read it. Errors of the bus calls go through ok(), which
 * clears them so that one variable can serve call after call.
 */
#include "mining/AccessibilityTextSource.h"

#include "base/engines/AtspiEngine.h"
#include "client/KorvanelError.h"
#include "mining/AccessibleTextRange.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QGuiApplication>

#include <unistd.h>

#include <memory>

// The bus is reached through libatspi on the main thread. Focus changes are
// followed through "object:state-changed:focused" events (dispatched by the
// GLib main loop under Qt's event loop); an element focused before the
// source existed is found by walking the active window, a bounded number of
// elements deep.

namespace korvanel {

namespace {

// Method calls answer within this, or count as failed.
constexpr int callTimeoutMs = 250;
// The walk looks at no more elements than this.
constexpr int walkLimit = 2000;

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            atspiEngine()->g_object_unref(object);
    }
};
// Owns one reference to a GObject and drops it at the end of its scope. A pointer that is only
// borrowed must first get a reference of its own through g_object_ref, as in focused() and
// onFocus().
template<class T>
using Ref = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { atspiEngine()->g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;

// Drops the error of a call; true when there was none.
bool ok(GError*& error)
{
    if (!error)
        return true;
    // Clearing also sets the pointer back to null, which GLib requires before the variable is
    // handed to another call.
    atspiEngine()->g_clear_error(&error);
    return false;
}

// A state set that cannot be had counts as the state being absent.
bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    const Ref<AtspiStateSet> states(atspiEngine()->atspi_accessible_get_state_set(accessible));
    return states && atspiEngine()->atspi_state_set_contains(states.get(), state);
}

// Takes over the string and frees it on return. Null gives none, while an empty string gives an
// empty QString.
std::optional<QString> text(gchar* utf8)
{
    const GText owned(utf8);
    if (!owned)
        return std::nullopt;
    return QString::fromUtf8(owned.get());
}

class AtspiSession {
public:
    // Built on the first call and kept until the process ends, so the `this` that the listener
    // holds as its user data stays valid.
    static AtspiSession& shared()
    {
        static AtspiSession session;
        return session;
    }

    bool isAvailable()
    {
        if (!m_initialised)
            return false;
        AtspiAccessible* desktop = atspiEngine()->atspi_get_desktop(0); // transfer full
        if (!desktop)
            return false;
        const Ref<AtspiAccessible> owned(desktop);
        // The count itself is thrown away; what matters is whether the call failed.
        GError* error = nullptr;
        (void)atspiEngine()->atspi_accessible_get_child_count(desktop, &error);
        return ok(error);
    }

    // The focused element of another application, or none.
    Ref<AtspiAccessible> focused()
    {
        // The remembered element may have lost the focus since its event, so its state is asked
        // again. The caller gets a reference of its own, and a later focus event can then replace
        // m_focused without taking the element away from it.
        if (m_focused && hasState(m_focused.get(), ATSPI_STATE_FOCUSED) && !isOwn(m_focused.get()))
            return Ref<AtspiAccessible>(static_cast<AtspiAccessible*>((atspiEngine()->g_object_ref)(m_focused.get())));
        return walkActiveWindow();
    }

private:
    AtspiSession()
    {
        // libdbus would start a session bus of its own over X11 without one.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
            return;
        // Without libatspi's module the bus counts as unavailable.
        if (!atspiEngine())
            return;
        // 0 is success and 1 means already initialised, so only greater values are failures.
        if (atspiEngine()->atspi_init() > 1)
            return;
        m_initialised = true;
        // The second value, 1000 ms, is the grace libatspi gives an application that has just
        // started.
        atspiEngine()->atspi_set_timeout(callTimeoutMs, callTimeoutMs * 4);
        m_listener.reset(atspiEngine()->atspi_event_listener_new(&AtspiSession::onFocus, this, nullptr));
        GError* error = nullptr;
        // A failed registration is not fatal: m_focused then stays null and focused() falls back
        // on the walk.
        atspiEngine()->atspi_event_listener_register(m_listener.get(), "object:state-changed:focused", &error);
        (void)ok(error);
    }

    static void onFocus(AtspiEvent* event, void* data)
    {
        auto* self = static_cast<AtspiSession*>(data);
        // detail1 is 1 when the state is gained and 0 when it is lost; a loss is ignored, which is
        // why focused() checks the state again. The element needs its own reference, as the event
        // is freed below. The parentheses around the function keep GLib's macro of the same name
        // from expanding.
        if (event->detail1 == 1 && event->source)
            self->m_focused.reset(static_cast<AtspiAccessible*>((atspiEngine()->g_object_ref)(event->source)));
        atspiEngine()->g_boxed_free(atspiEngine()->atspi_event_get_type(), event);
    }

    // An element whose process id cannot be read counts as another application's.
    static bool isOwn(AtspiAccessible* accessible)
    {
        GError* error = nullptr;
        const guint pid = atspiEngine()->atspi_accessible_get_process_id(accessible, &error);
        return ok(error) && pid == guint(::getpid());
    }

    // Looks for the first window in the active state and searches that one alone: its result, even
    // none, ends the walk. Applications and windows that fail to answer are skipped, not treated
    // as the end.
    Ref<AtspiAccessible> walkActiveWindow()
    {
        const Ref<AtspiAccessible> desktop(atspiEngine()->atspi_get_desktop(0));
        if (!desktop)
            return nullptr;
        GError* error = nullptr;
        const int applications = atspiEngine()->atspi_accessible_get_child_count(desktop.get(), &error);
        if (!ok(error))
            return nullptr;
        for (int a = 0; a < applications; ++a) {
            Ref<AtspiAccessible> application(atspiEngine()->atspi_accessible_get_child_at_index(desktop.get(), a, &error));
            if (!ok(error) || !application || isOwn(application.get()))
                continue;
            const int windows = atspiEngine()->atspi_accessible_get_child_count(application.get(), &error);
            if (!ok(error))
                continue;
            for (int w = 0; w < windows; ++w) {
                Ref<AtspiAccessible> window(atspiEngine()->atspi_accessible_get_child_at_index(application.get(), w, &error));
                if (!ok(error) || !window || !hasState(window.get(), ATSPI_STATE_ACTIVE))
                    continue;
                int budget = walkLimit;
                return findFocused(std::move(window), budget);
            }
        }
        return nullptr;
    }

    // Searches depth first, a node before its children. `budget` is shared by the whole recursion,
    // so it limits the elements visited in total: the 2000th brings it to 0 and is still checked,
    // after which the loops stop at each level.
    static Ref<AtspiAccessible> findFocused(Ref<AtspiAccessible> node, int& budget)
    {
        if (--budget < 0)
            return nullptr;
        const Ref<AtspiStateSet> states(atspiEngine()->atspi_accessible_get_state_set(node.get()));
        if (states && atspiEngine()->atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return node;
        // Lists and tables with many rows name their focused row themselves.
        if (states && atspiEngine()->atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS))
            return nullptr;
        GError* error = nullptr;
        const int children = atspiEngine()->atspi_accessible_get_child_count(node.get(), &error);
        if (!ok(error))
            return nullptr;
        for (int i = 0; i < children && budget > 0; ++i) {
            Ref<AtspiAccessible> child(atspiEngine()->atspi_accessible_get_child_at_index(node.get(), i, &error));
            if (!ok(error) || !child)
                continue;
            if (Ref<AtspiAccessible> found = findFocused(std::move(child), budget))
                return found;
        }
        return nullptr;
    }

    bool m_initialised = false;
    Ref<AtspiEventListener> m_listener;
    // The element of the last focus event, null until one arrives.
    Ref<AtspiAccessible> m_focused;
};

// The selection of an element's text: the element's own cut, else the
// whole text cut here at the character offsets.
std::optional<QString> selectedText(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const AtspiRole role = atspiEngine()->atspi_accessible_get_role(accessible, &error);
    // A role that cannot be read also stops here, so no text is asked for before the element is
    // known not to be a password field.
    if (!ok(error) || role == ATSPI_ROLE_PASSWORD_TEXT)
        return std::nullopt;
    const Ref<AtspiText> textInterface(atspiEngine()->atspi_accessible_get_text_iface(accessible));
    if (!textInterface)
        return std::nullopt;
    const int selections = atspiEngine()->atspi_text_get_n_selections(textInterface.get(), &error);
    if (!ok(error) || selections < 1)
        return std::nullopt;
    // Only the first selection is read, even when the element has several.
    AtspiRange* range = atspiEngine()->atspi_text_get_selection(textInterface.get(), 0, &error);
    if (!ok(error) || !range)
        return std::nullopt;
    // The offsets are copied out because the range belongs to the caller and is freed next.
    const int start = range->start_offset;
    const int end = range->end_offset;
    atspiEngine()->g_free(range);
    if (start < 0 || end <= start)
        return std::nullopt;

    // A failed call or a blank cut does not end the method but leads to the second way below. ok()
    // comes first in the test, so the error is cleared before the variable is used again.
    std::optional<QString> cut = text(atspiEngine()->atspi_text_get_text(textInterface.get(), start, end, &error));
    if (ok(error) && cut && AccessibleTextRange::isNonBlank(*cut))
        return cut;
    const int count = atspiEngine()->atspi_text_get_character_count(textInterface.get(), &error);
    if (!ok(error) || count <= 0)
        return std::nullopt;
    const std::optional<QString> whole = text(atspiEngine()->atspi_text_get_text(textInterface.get(), 0, count, &error));
    if (!ok(error) || !whole)
        return std::nullopt;
    return AccessibleTextRange::selectedText(*whole, start, end);
}

// None here leaves the capture without a title; the text is still returned.
std::optional<QString> applicationName(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const Ref<AtspiAccessible> application(atspiEngine()->atspi_accessible_get_application(accessible, &error));
    if (!ok(error) || !application)
        return std::nullopt;
    std::optional<QString> name = text(atspiEngine()->atspi_accessible_get_name(application.get(), &error));
    if (!ok(error) || !name || name->isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> ownName()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// The selection of this application's focused widget, read in process.
std::optional<CapturedText> ownSelection()
{
    // With nothing focused the object is null, for which Qt returns no interface.
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QGuiApplication::focusObject());
    if (!focused || focused->state().passwordEdit)
        return std::nullopt;
    QAccessibleTextInterface* textInterface = focused->textInterface();
    if (!textInterface || textInterface->selectionCount() < 1)
        return std::nullopt;
    int start = 0;
    int end = 0;
    textInterface->selection(0, &start, &end);
    const QString selected = textInterface->text(start, end); // Qt counts UTF-16 units
    if (end <= start || !AccessibleTextRange::isNonBlank(selected))
        return std::nullopt;
    return CapturedText{selected, CapturedText::Source::accessibility, ownName()};
}

} // namespace

// The session starts with the first use, which keeps the bus off the path
// to the first window.
AccessibilityTextSource::AccessibilityTextSource() = default;

AccessibilityTextSource::~AccessibilityTextSource() = default;

bool AccessibilityTextSource::isBusAvailable()
{
    return AtspiSession::shared().isAvailable();
}

QCoro::Task<std::optional<CapturedText>> AccessibilityTextSource::extract()
{
    AtspiSession& session = AtspiSession::shared();
    // This comes before the branch for the application's own windows, so even their selection is
    // read only while the bus answers. The exception reaches the caller when it awaits the task.
    if (!session.isAvailable())
        throw KorvanelError::permission(QStringLiteral("Accessibility"));
    // One of this application's windows is the active one.
    if (qGuiApp && QGuiApplication::focusWindow())
        co_return ownSelection();
    const Ref<AtspiAccessible> focused = session.focused();
    if (!focused)
        co_return std::nullopt;
    const std::optional<QString> selected = selectedText(focused.get());
    if (!selected)
        co_return std::nullopt;
    co_return CapturedText{*selected, CapturedText::Source::accessibility, applicationName(focused.get())};
}

} // namespace korvanel
