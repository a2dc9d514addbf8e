// Typed text in the browser page. A phone shows its on-screen keyboard only for a focused text field,
// and only when a tap focuses it, so while a page asks for a word a hidden <input> holds the word: it
// is focused at once (a desktop browser's keyboard types into it), and a tap on the word focuses it
// again from within the tap (the phone's keyboard comes up; a tap on the page's buttons leaves the
// keyboard down). What changes in it is handed to TextEntry as text typed and backspaces, and its
// Return (the keyboard's "done") as Submit. Its keys stop at the field, so SDL's own keyboard
// handling does not type them a second time or take them as the game's.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/input/TextEntryWeb.h"

// The JavaScript below is kept as written: clang-format would split its === operators.
// clang-format off
EM_JS(void, qb_text_begin, (const char* current), {
    if (!Module.qbText) {
        var t = {active: false, last: "", text: "", back: 0, submit: false, area: null};
        var form = document.createElement("form");
        form.setAttribute("autocomplete", "off");
        form.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;overflow:hidden;" +
                             "opacity:0;z-index:-1";
        var el = document.createElement("input");
        el.type = "text";
        el.id = "qb-text-entry";
        el.setAttribute("aria-label", "Name");
        el.setAttribute("autocapitalize", "words");
        el.setAttribute("autocorrect", "off");
        el.setAttribute("enterkeyhint", "done");
        el.spellcheck = false;
        el.maxLength = 64;
        // 16 px: a smaller field makes a phone's browser zoom the page when it is focused.
        el.style.cssText = "font-size:16px;width:200px;border:0;padding:0";
        form.appendChild(el);
        document.body.appendChild(form);
        t.el = el;
        // The field's change as backspaces, then text, counted in characters (code points).
        var changed = function() {
            var a = Array.from(t.last), b = Array.from(el.value), i = 0;
            while (i < a.length && i < b.length && a[i] === b[i]) i++;
            var removed = a.length - i, pending = Array.from(t.text);
            while (removed > 0 && pending.length > 0) { pending.pop(); removed--; }
            t.back += removed;
            t.text = pending.join("") + b.slice(i).join("");
            t.last = el.value;
        };
        el.addEventListener("input", function() { if (t.active) changed(); });
        form.addEventListener("submit", function(e) {
            e.preventDefault();
            if (t.active) t.submit = true;
        });
        ["keydown", "keyup", "keypress"].forEach(function(type) {
            el.addEventListener(type, function(e) {
                e.stopPropagation();
                if (type === "keydown" && (e.key === "Enter" || e.keyCode === 13)) {
                    e.preventDefault();
                    if (t.active) t.submit = true;
                }
            });
        });
        t.focus = function() {
            if (t.active && document.activeElement !== el) el.focus({preventScroll: true});
        };
        // A tap on the word: focused afresh, as a phone raises its keyboard only for a focus a tap made
        // (a mouse's click after a touch finds it focused already).
        var onTap = function(e) {
            var p = e.changedTouches && e.changedTouches.length ? e.changedTouches[0] : e;
            var canvas = Module.canvas;
            if (!t.active || !t.area || !canvas || p.clientX === undefined) return;
            var r = canvas.getBoundingClientRect();
            var x = (p.clientX - r.left) / r.width, y = (p.clientY - r.top) / r.height;
            var a = t.area;
            if (x < a[0] || x > a[2] || y < a[1] || y > a[3]) return;
            if (e.type === "touchend" && document.activeElement === el) el.blur();
            if (document.activeElement !== el) el.focus({preventScroll: true});
        };
        document.addEventListener("touchend", onTap, true);
        document.addEventListener("mouseup", onTap, true);
        Module.qbText = t;
    }
    var q = Module.qbText;
    q.active = true;
    q.area = null;
    q.el.value = UTF8ToString(current);
    q.last = q.el.value;
    q.text = "";
    q.back = 0;
    q.submit = false;
    q.focus();
});

EM_JS(void, qb_text_set, (const char* current), {
    var q = Module.qbText;
    if (!q || !q.active) return;
    q.el.value = UTF8ToString(current);
    q.last = q.el.value;
});

EM_JS(void, qb_text_area, (float left, float top, float right, float bottom), {
    var q = Module.qbText;
    if (q && q.active) q.area = [left, top, right, bottom];
});

EM_JS(void, qb_text_end, (), {
    var q = Module.qbText;
    if (!q) return;
    q.active = false;
    q.area = null;
    q.text = "";
    q.back = 0;
    q.submit = false;
    q.el.value = "";
    q.last = "";
    if (document.activeElement === q.el) q.el.blur();
});

EM_JS(int, qb_text_pending_bytes, (), {
    var q = Module.qbText;
    return q && q.active ? lengthBytesUTF8(q.text) : 0;
});

// Copies the pending text out and returns the backspaces before it (then both are taken).
EM_JS(int, qb_text_take, (char* out, int size), {
    var q = Module.qbText;
    if (!q || !q.active) return 0;
    if (size > 0) stringToUTF8(q.text, out, size);
    var n = q.back;
    q.text = "";
    q.back = 0;
    return n;
});

EM_JS(int, qb_text_take_submit, (), {
    var q = Module.qbText;
    if (!q || !q.active || !q.submit) return 0;
    q.submit = false;
    return 1;
});
// clang-format on

namespace eng::webtext {

void Begin(const std::string& current) { qb_text_begin(current.c_str()); }
void SetText(const std::string& current) { qb_text_set(current.c_str()); }
void End() { qb_text_end(); }
void SetArea(float left, float top, float right, float bottom) { qb_text_area(left, top, right, bottom); }

void Drain(std::string& text, int& backspaces, bool& submitted) {
    const int bytes = qb_text_pending_bytes();
    std::string got(size_t(bytes) + 1, '\0');
    backspaces += qb_text_take(got.data(), bytes + 1);
    got.resize(size_t(bytes));
    text += got;
    submitted = qb_text_take_submit() != 0 || submitted;
}

} // namespace eng::webtext
#endif
