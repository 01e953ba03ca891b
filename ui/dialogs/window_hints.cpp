/*
 * Writes Motif window manager hints on X11 so a window gets a border and caption, with moving as
 * its only function. The work is done only when the build has XCB support and the running platform
 * is xcb; otherwise the call does nothing.
 */
#include "ui/dialogs/window_hints.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>

#if TOLVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tolvane::ui {

void AskForCaptionOnly([[maybe_unused]] QWidget* window) {
#if TOLVANE_HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;  // offscreen, Wayland
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (reply == nullptr) return;
    const xcb_atom_t atom = reply->atom;
    // XCB allocates the reply with malloc, so it is released with free once the atom has been
    // copied out.
    std::free(reply);
    // flags, functions, decorations, input mode, status.
    constexpr std::uint32_t kHintsFunctions = 1, kHintsDecorations = 2;
    constexpr std::uint32_t kFunctionMove = 4;
    constexpr std::uint32_t kDecorationBorder = 2, kDecorationTitle = 8;
    const std::uint32_t hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                    kDecorationBorder | kDecorationTitle, 0, 0};
    // The atom serves as both the property name and its type. The value is five 32-bit items, in
    // the order of the array.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom,
                        atom, 32, 5, hints);
    xcb_flush(c);
#endif
}

}  // namespace tolvane::ui
