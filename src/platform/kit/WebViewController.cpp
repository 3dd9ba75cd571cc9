/*
 * Fetches a page with a DataTask and turns its HTML into a title and plain text by string
 * scanning: elements such as scripts are cut out, tags are stripped, block tags become line breaks
 * and entities are decoded. The view is a bold multi-line title above a read-only text view,
 * framed in layoutContainer. viewDidLoad records the bars' visibility and starts the fetch,
 * viewWillAppear may add a close button, and viewWillDisappear restores the bars. The fetch
 * callback holds only a weak reference and the destructor cancels the task, so an answer that
 * arrives for a destroyed screen is dropped.
 */
#include "platform/kit/WebViewController.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/net/DataTask.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace kit {

namespace {

// Lowers ASCII byte by byte; the length is unchanged, so an index found in the lowered copy holds
// in the original. The unsigned char cast keeps bytes of 0x80 and above valid for tolower.
std::string lower(std::string s) {
    for (auto& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// What a browser makes of the numbers 0x80 to 0x9F in a numeric reference: pages written for
// Windows mean its code page's characters there. The five it leaves undefined keep their number.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// -1 ends a run of digits; letters count only in hex.
int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The numeric reference whose "&#" ends at `at`, decoded as browsers do: decimal digits, or hex
// digits after an "x", up to the first other character, and a ';' there if there is one. Zero, a
// surrogate or a number past U+10FFFF gives U+FFFD, so only UTF-8 comes out. Where the reference
// ends, or npos (nothing appended) when it has no digits.
std::size_t appendNumericReference(std::string_view s, std::size_t at, std::string& out) {
    // `at` is just past "&#": in "&#x41;", s[at] is 'x', the digits are "41" and the code point is
    // 0x41.
    const bool hex = at < s.size() && (s[at] == 'x' || s[at] == 'X');
    const std::size_t digits = hex ? at + 1 : at;
    std::size_t end = digits;
    char32_t cp = 0;
    for (int d = 0; end < s.size() && (d = digitValue(s[end], hex)) >= 0; ++end) {
        // Held just past the last code point, however many digits follow.
        cp = std::min<char32_t>(cp * (hex ? 16 : 10) + static_cast<char32_t>(d), 0x110000);
    }
    if (end == digits) {
        return std::string_view::npos;
    }
    if (end < s.size() && s[end] == ';') {
        ++end;
    }
    // Invalid values become U+FFFD before the table lookup, so the table is consulted only for
    // 0x80 to 0x9F.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    } else if (cp >= 0x80 && cp <= 0x9F) {
        // cp - 0x80 is always 0 to 31 here, within the table.
        cp = kWindows1252[cp - 0x80];
    }
    ns::appendUtf8(out, cp);
    return end;
}

std::string decodeEntities(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        // Example: "a&#65;b" with i at 1 appends 'A' and returns 6, the index of 'b'.
        if (i + 1 < s.size() && s[i + 1] == '#') {
            const std::size_t end = appendNumericReference(s, i + 2, out);
            if (end == std::string_view::npos) {
                // No digits: the text stays as it stands.
                out += s[i];
            } else {
                // One less than the end because the loop's ++i steps onto it.
                i = end - 1;
            }
            continue;
        }
        // A named reference needs its ';' within 10 characters of the '&'; otherwise only the '&'
        // is copied and scanning resumes right after it, so the rest is copied as plain text.
        size_t semi = s.find(';', i);
        if (semi == std::string::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        // Only these six names are known; nbsp becomes a plain space.
        if (name == "nbsp") {
            out += ' ';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else {
            // Unknown name: the '&' is copied and the name follows on later iterations, so
            // "&copy;" stays as it is.
            out += s[i];
            continue;
        }
        // Resumes after the ';'.
        i = semi;
    }
    return out;
}

// Removes every element `tag` with its content.
std::string dropElements(const std::string& html, const std::string& tag) {
    std::string out;
    std::string low = lower(html);
    size_t pos = 0;
    while (true) {
        size_t open = low.find("<" + tag, pos);
        if (open == std::string::npos) {
            out += html.substr(pos);
            break;
        }
        out += html.substr(pos, open - pos);
        // Searched from the opening tag, so the first closing tag after it ends the cut.
        size_t close = low.find("</" + tag, open);
        // No closing tag: everything from the opening tag to the end is dropped.
        if (close == std::string::npos) {
            break;
        }
        size_t end = low.find('>', close);
        // A closing tag with no '>' drops the rest of the text.
        pos = end == std::string::npos ? low.size() : end + 1;
    }
    return out;
}

}  // namespace

WebViewController::WebViewController(std::string address) : m_address(std::move(address)) {}

// A shared, writable static; the member initializers in the header copy it, so a change affects
// only screens constructed afterwards.
ui::TextAttributes& WebViewController::defaultTitleTextAttributes() {
    static ui::TextAttributes attributes;
    return attributes;
}

std::string& WebViewController::defaultCloseButtonTitle() {
    // Same pattern; each screen copies this title when it is constructed.
    static std::string title = "完成";
    return title;
}

WebViewController::~WebViewController() {
    // Cancels a fetch still running; the callback's weak reference also covers an answer already
    // under way.
    if (m_task) {
        m_task->cancel();
    }
}

// Searched case-insensitively in a lowered copy, sliced from the original, then decoded and
// trimmed: "<TITLE>A &amp; B</title>" gives "A & B". A missing '>' or "</title" gives an empty
// string.
std::string WebViewController::titleOfHtml(const std::string& html) {
    std::string low = lower(html);
    size_t open = low.find("<title");
    if (open == std::string::npos) {
        return {};
    }
    size_t start = low.find('>', open);
    size_t close = low.find("</title", start == std::string::npos ? open : start);
    if (start == std::string::npos || close == std::string::npos) {
        return {};
    }
    return ns::trim(decodeEntities(html.substr(start + 1, close - start - 1)));
}

std::string WebViewController::textOfHtml(const std::string& html) {
    std::string body = html;
    // Applied in this order; dropping head also drops the title, which titleOfHtml reads
    // separately.
    for (const char* tag : {"script", "style", "head", "noscript"}) {
        body = dropElements(body, tag);
    }
    std::string text;
    std::string low = lower(body);
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '<') {
            // A CR becomes a line break, so a CRLF gives two, and the empty line between them is
            // removed below.
            text += body[i] == '\r' ? '\n' : body[i];
            continue;
        }
        size_t end = body.find('>', i);
        // A '<' with no '>' after it ends the text there.
        if (end == std::string::npos) {
            break;
        }
        std::string tag = low.substr(i + 1, end - i - 1);
        // The name runs to the first space, tab, newline or '/': "br/" gives "br".
        std::string name = tag.substr(0, tag.find_first_of(" \t\n/"));
        if (!tag.empty() && tag[0] == '/') {
            // A closing tag names what follows the '/': "/p" gives "p"; with no space, npos - 1
            // makes substr run to the end.
            name = tag.substr(1, tag.find_first_of(" \t\n", 1) - 1);
        }
        // Opening and closing block tags both add a break; the resulting runs of empty lines are
        // removed below.
        if (name == "br" || name == "p" || name == "div" || name == "li" || name == "tr" || name == "h1" ||
            name == "h2" || name == "h3" || name == "h4" || name == "dd" || name == "dt") {
            text += '\n';
        }
        i = end;
    }
    // Decoded only after tags are gone, so "&lt;b&gt;" shows as text rather than becoming a tag.
    text = decodeEntities(text);
    // One blank-free line per paragraph.
    std::string out;
    // Trimmed lines, with empty ones skipped, joined by single line breaks.
    for (auto& line : ns::split(text, "\n")) {
        std::string t = ns::trim(line);
        if (t.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += '\n';
        }
        out += t;
    }
    return out;
}

void WebViewController::loadView() {
    // Takes the screen's bounds and resizes with its container; the subviews get their frames in
    // layoutContainer.
    auto v = std::make_shared<ui::View>(ui::Screen::main().bounds());
    v->setBackgroundColor(gfx::Color::white());
    v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(gfx::Font::boldSystemFont(18));
    m_titleLabel->setNumberOfLines(0);
    v->addSubview(m_titleLabel);
    m_textView = std::make_shared<ui::TextView>();
    m_textView->editable = false;
    m_textView->setFont(gfx::Font::systemFont(15));
    m_textView->setLineSpacing(4);
    v->addSubview(m_textView);
    setView(v);
}

void WebViewController::layoutContainer() {
    gfx::Rect b = view()->bounds();
    double w = b.width() - 30;
    // The title's height comes from its text at the width left by the 15 pt margins, or is zero
    // when the title is empty. Example: width 375 gives w 345; a title 22 tall puts the text view
    // at y 42, 355 wide.
    gfx::Size t = m_titleLabel->text().empty() ? gfx::Size{} : m_titleLabel->sizeThatFits({w, 0});
    m_titleLabel->setFrame({15, 12, w, t.height});
    double y = t.height > 0 ? 12 + t.height + 8 : 0;
    m_textView->setFrame({10, y, b.width() - 20, std::max(0.0, b.height() - y)});
}

void WebViewController::viewDidLoad() {
    if (auto* nav = navigationController()) {
        // The bars as the screen found them on arrival, before it shows its own.
        m_barWasHidden = nav->isNavigationBarHidden();
        m_toolbarWasHidden = nav->isToolbarHidden();
        nav->setNavigationBarHidden(false, false);
        nav->navigationBar().setTintColor(gfx::Color::white());
        // Applied only when a font or colour is set, so default attributes leave the bar's own
        // look in place.
        if (titleTextAttributes.font || titleTextAttributes.foregroundColor) {
            nav->navigationBar().setTitleTextAttributes(titleTextAttributes);
        }
    }
    load();
}

bool WebViewController::isPresentedModally() const {
    // Without a presenter it is pushed or a root, not modal.
    if (!presentingViewController()) {
        return false;
    }
    // A stack of its own with this as its first screen counts as presented; pushed onto others
    // does not.
    if (auto* nav = navigationController()) {
        // Modal only as the first screen of its own stack; deeper in a presented stack it counts
        // as pushed.
        return !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
    }
    // Presented directly, without a navigation controller.
    return true;
}

void WebViewController::viewWillAppear(bool) {
    // Added only when neither side has a button, so later appearances add none and a button set by
    // the application stays.
    if (isPresentedModally() && !navigationItem().rightBarButtonItem() &&
        !navigationItem().leftBarButtonItem()) {
        // Weak, so the button's action does not keep the screen alive.
        std::weak_ptr<ui::ViewController> weak = sharedFromThis();
        auto close = ui::BarButtonItem::withTitle(closeButtonTitle, ui::BarButtonItemStyle::Done,
                                                  [weak](ui::BarButtonItem&) {
                                                      if (auto self = weak.lock()) {
                                                          self->dismissViewController(true);
                                                      }
                                                  });
        if (ns::DeviceProfile::current().isPad()) {
            navigationItem().setLeftBarButtonItem(close);
        } else {
            navigationItem().setRightBarButtonItem(close);
        }
    }
}

void WebViewController::viewWillDisappear(bool animated) {
    auto* nav = navigationController();
    if (!nav) {
        return;
    }
    // Set without animation first; for a pushed screen the recorded state then overrides this, so
    // leavesNavigationBarHidden decides the bar only when modal.
    nav->setNavigationBarHidden(m_leavesNavigationBarHidden, false);
    if (!isPresentedModally()) {
        nav->setToolbarHidden(m_toolbarWasHidden, animated);
        nav->setNavigationBarHidden(m_barWasHidden, animated);
    }
}

void WebViewController::load() {
    m_loading = true;
    std::weak_ptr<ui::ViewController> weak = sharedFromThis();
    m_task = net::DataTask::make(
        m_address,
        [weak](const std::string& data, const std::optional<net::HttpResponse>& response,
               const std::optional<net::Error>& error) {
            // Null once the screen is destroyed; the answer is then ignored.
            auto self = std::static_pointer_cast<WebViewController>(weak.lock());
            if (!self) {
                return;
            }
            self->m_loading = false;
            // Released here, so the destructor has nothing left to cancel.
            self->m_task.reset();
            if (error) {
                // A transport error uses its own description, or the code's default text when that
                // is empty.
                self->m_loadError =
                    error->description.empty() ? net::defaultDescription(error->code) : error->description;
            } else if (response && !response->isSuccess()) {
                // A non-success status such as 404 becomes "HTTP 404" and the body is not shown.
                self->m_loadError = "HTTP " + std::to_string(response->statusCode);
            } else {
                std::string html = data;
                std::string contentType = response ? response->headers.get("Content-Type").value_or("") : "";
                // Looks in the first 2048 bytes and in the Content-Type header, both lowered, so
                // "charset=GBK" or "charset=gb2312" selects GB18030; if decoding fails, the raw
                // bytes are used.
                std::string head = lower(html.substr(0, 2048)) + lower(contentType);
                if (head.find("charset=gb") != std::string::npos) {
                    if (auto text = net::decodeText(data, net::TextEncoding::GB18030)) {
                        html = *text;
                    }
                }
                self->m_pageTitle = titleOfHtml(html);
                self->m_pageText = textOfHtml(html);
                self->m_titleLabel->setText(self->m_pageTitle);
                self->m_textView->setText(self->m_pageText);
                // A title set by the caller is kept; the page's title fills it only when empty.
                if (self->title().empty()) {
                    self->setTitle(self->m_pageTitle);
                }
                // The title's height has changed, so layoutContainer must run again.
                self->view()->setNeedsLayout();
            }
            // Runs after success and after failure alike; loadError tells them apart.
            if (self->onLoad) {
                self->onLoad(*self);
            }
        },
        net::DataTask::Failures::TransportOnly);
    m_task->resume();
}

}  // namespace kit
