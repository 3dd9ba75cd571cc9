// Text storages and the text views laid out on them: the primitive edits a storage reports, a
// view following edits made behind its back, and a page-sized view breaking its text exactly as
// a frame of its container's width does.
#include <gtest/gtest.h>

#include "platform/text/Frame.h"
#include "platform/ui/TextView.h"
#include "support/TextSample.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// Keeps its characters in a string of its own and logs every primitive and processing pass.
class LoggingStorage : public TextStorage {
public:
    std::vector<std::string> log;
    // Characters and attributes are answered from m_own, which only the two primitives below
    // change.
    const std::u16string& string() const override { return m_own.utf16(); }
    const text::Attributes& attributesAt(size_t index, ns::Range* effective) const override {
        return m_own.attributesAt(index, effective);
    }
    // The delta is the new length minus the replaced length; both are cast to a signed type first
    // so that a shorter replacement gives a negative delta, e.g. replacing {0, 1} with "" gives
    // -1, instead of wrapping around as unsigned size_t. Both flags are reported, which the
    // expected logs read as mask 3.
    void replaceCharacters(ns::Range range, std::u16string_view s) override {
        log.push_back("replace " + std::to_string(range.location) + "+" + std::to_string(range.length));
        m_own.replaceCharacters(range, s);
        edited(EditedCharacters | EditedAttributes, range,
               static_cast<std::ptrdiff_t>(s.size()) - static_cast<std::ptrdiff_t>(range.length));
    }
    // An attribute change reports only EditedAttributes, which the logs show as mask 1, and always
    // a delta of 0 because no characters move.
    void setAttributes(const text::Attributes& a, ns::Range range) override {
        log.push_back("attributes " + std::to_string(range.location) + "+" + std::to_string(range.length));
        m_own.setAttributes(a, range);
        edited(EditedAttributes, range, 0);
    }
    // Only logs what was gathered since the last pass (mask, range in the new text, and total
    // delta); it does not change the text.
    void processEditing() override {
        log.push_back("process mask " + std::to_string(editedMask()) + " range " +
                      std::to_string(editedRange().location) + "+" + std::to_string(editedRange().length) +
                      " delta " + std::to_string(changeInLength()));
    }

private:
    text::AttributedString m_own;
};

// Sets only the foreground colour and leaves every other attribute at its default, so later runs
// can be told apart by colour alone.
text::Attributes red() {
    text::Attributes a;
    a.foregroundColor = gfx::Color(1, 0, 0);
    return a;
}

}  // namespace

// The cases share one storage and run in order, so each edits the text the case before left
// behind.
TEST(TextStorage, EditsAreGatheredIntoOneReportPerBracket) {
    LoggingStorage s;
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a replacement outside a bracket is processed at once",
         [&] {
             // Inserting into the empty storage replaces 0+0; the report covers the 4 new
             // characters, with delta 4.
             s.replaceCharacters(ns::Range{0, 0}, u"墨页书签");
         },
         {"replace 0+0", "process mask 3 range 0+4 delta 4"}},
        {"attributes alone report no length change",
         [&] {
             // Covers characters 1 and 2 of the four now stored.
             s.setAttributes(red(), {1, 2});
         },
         {"attributes 1+2", "process mask 1 range 1+2 delta 0"}},
        {"two edits in a bracket: one report covering both, in the new text",
         [&] {
             // Trace: 4 characters, deleting {0, 1} leaves 3, and "XY" inserted at 3 (the end)
             // makes 5. The single report spans 0+5 in the new text with delta -1 + 2 = 1, and it
             // comes only at the outer endEditing, because the inner bracket closing adds no
             // process line.
             s.beginEditing();
             s.replaceCharacters(ns::Range{0, 1}, u"");
             s.beginEditing();
             s.replaceCharacters(ns::Range{3, 0}, u"XY");
             s.endEditing();
             s.endEditing();
         },
         {"replace 0+1", "replace 3+0", "process mask 3 range 0+5 delta 1"}},
        {"a whole attributed string: characters, then each run's attributes",
         [&] {
             // t is "Letterpress" (11, red) followed by " Append:Letterpress" (19, no colour), 30
             // characters in all. Over the 5 stored ones this is replace 0+5, then one attribute
             // edit per run (0+11, 11+19), and a single report with delta 30 - 5 = 25.
             text::AttributedString t("Letterpress", red());
             t.append(text::AttributedString(" Append:Letterpress"));
             s.setAttributedString(t);
         },
         {"replace 0+5", "attributes 0+11", "attributes 11+19", "process mask 3 range 0+30 delta 25"}},
    };
    // Clearing before each edit lets a case see only the entries its own edit produced.
    for (const Case& c : cases) {
        s.log.clear();
        c.edit();
        EXPECT_EQ(s.log, c.log) << c.what;
    }
    // The storage now holds t: index 3 lies in the red run, and index 20 lies in the uncoloured
    // second run.
    EXPECT_EQ(s.attributedString().string(), "Letterpress Append:Letterpress");
    EXPECT_EQ(s.attributedString().attributesAt(3).foregroundColor, gfx::Color(1, 0, 0));
    EXPECT_FALSE(s.attributedString().attributesAt(20).foregroundColor.has_value());
}

TEST(TextStorage, ATextViewFollowsEditsMadeThroughItsStorageAndWritesItsOwnThere) {
    UiDriver ui;
    auto storage = std::make_shared<LoggingStorage>();
    auto view = std::make_shared<TextView>(gfx::Rect{0, 20, 375, 300}, storage);
    EXPECT_EQ(view->textStorage(), storage);
    // These defaults are what the page-width test below relies on: 5 points of padding each side
    // and 8 on top.
    EXPECT_EQ(view->lineFragmentPadding(), 5);
    EXPECT_EQ(view->textContainerInset().top, 8);

    // The edit goes to the storage alone, and the view still shows the new text and lays it out.
    storage->setAttributedString(text::AttributedString("第一章 风起"));
    EXPECT_EQ(view->text(), "第一章 风起");
    ASSERT_EQ(view->layoutLines().size(), 1u);
    // "第一章 " is four UTF-16 units (three characters and a space), so removing {0, 4} leaves "风起".
    storage->replaceCharacters(ns::Range{0, 4}, u"");
    EXPECT_EQ(view->text(), "风起");

    storage->log.clear();
    // Two characters replace two, so the view's write reaches the storage as range 0+2 with delta
    // 0.
    view->setText("云涌");
    EXPECT_EQ(storage->attributedString().string(), "云涌");
    EXPECT_EQ(storage->log.back(), "process mask 3 range 0+2 delta 0");
    // The view's font and colour are attribute edits of the storage.
    storage->log.clear();
    // Font and colour each become a separate attribute edit over the whole text, and each is
    // processed at once, giving the two pairs expected below.
    view->setFont(gfx::Font::systemFont(20));
    view->setTextColor(gfx::Color(0, 0, 1));
    EXPECT_EQ(storage->log, (std::vector<std::string>{"attributes 0+2", "process mask 1 range 0+2 delta 0",
                                                      "attributes 0+2", "process mask 1 range 0+2 delta 0"}));
    EXPECT_EQ(view->attributedText().attributesAt(1).foregroundColor, gfx::Color(0, 0, 1));
    // A view going away leaves its storage to others.
    view.reset();
    storage->setAttributedString(text::AttributedString("之后"));
    EXPECT_EQ(storage->attributedString().string(), "之后");
}

TEST(TextStorage, APageWideViewBreaksLikeAFrameTenPointsNarrowerAndJustifiesAContinuingLastLine) {
    UiDriver ui;
    textsample::Generator gen(19);
    text::Attributes a;
    a.font = gfx::Font::systemFont(18);
    text::ParagraphStyle p;
    p.alignment = TextAlignment::Justified;
    p.lineSpacing = 9;
    a.paragraphStyle = p;
    a.foregroundColor = gfx::Color::black();
    // A page that ends inside a paragraph.
    std::u16string page = gen.paragraph() + gen.paragraph();
    // Dropping the trailing breaks makes the last line one that continues the paragraph, which is
    // the case that setTextContinues justifies below.
    while (page.back() == u'\n') {
        page.pop_back();
    }
    text::AttributedString text(page, a);

    // For each width the expected frame is width - 10 wide (5 points of padding on each side), and
    // its height of 1e6 keeps it from cutting off any line. Each view line should start at x 5 and
    // sit 8 points (the top inset) below the frame's line.
    for (double width : {375.0, 414.0, 768.0}) {
        auto view = std::make_shared<TextView>(gfx::Rect{0, 0, width, 2000});
        view->editable = false;
        view->textStorage()->setAttributedString(text);
        text::Framesetter fs(text);
        auto expected = fs.createFrame({0, 0}, {0, 0, width - 10, 1e6}).lines();
        auto lines = view->layoutLines();
        ASSERT_EQ(lines.size(), expected.size()) << width;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].range, expected[i].range) << width << " line " << i;
            EXPECT_DOUBLE_EQ(lines[i].origin.x, 5) << width;
            EXPECT_DOUBLE_EQ(lines[i].origin.y, expected[i].origin.y + 8) << width;
        }
    }

    // The last line reaches the right edge of the container only when the text goes on.
    auto view = std::make_shared<TextView>(gfx::Rect{0, 0, 375, 1000});
    view->editable = false;
    view->textStorage()->setAttributedString(text);
    const text::Line last = view->layoutLines().back();
    // A short last line leaves room for the probe rectangle to its right, inside the 365-point
    // line width.
    ASSERT_LT(last.width, 365 - 40) << "the sample's last line should be short";
    // The probe runs from 20 points past the line's end to origin.x + 355, i.e. 10 short of the
    // line's right edge; e.g. with width 200 it spans x 225 for 135 points. Vertically it covers
    // the line from ascent above the baseline to descent below it.
    gfx::Rect rightOfLast{last.origin.x + last.width + 20, last.origin.y - last.ascent, 365 - last.width - 30,
                          last.ascent + last.descent};
    int ragged = UiDriver::inkPixels(ui.render(*view), rightOfLast, gfx::Color::white(), 0.3);
    // A continuing last line is justified, so its glyphs spread into the probed gap and leave ink
    // there.
    view->setTextContinues(true);
    int justified = UiDriver::inkPixels(ui.render(*view), rightOfLast, gfx::Color::white(), 0.3);
    EXPECT_EQ(ragged, 0);
    EXPECT_GT(justified, 20);

    // Drawn again after its text or its width changed, the view paints what a new view of the same
    // text and frame paints, not the lines it drew before.
    auto differing = [](const gfx::ImagePtr& x, const gfx::ImagePtr& y) {
        int n = x->pixelWidth() == y->pixelWidth() && x->pixelHeight() == y->pixelHeight() ? 0 : 1;
        for (int row = 0; n == 0 && row < x->pixelHeight(); ++row) {
            for (int col = 0; col < x->pixelWidth(); ++col) {
                n += x->pixel(col, row) == y->pixel(col, row) ? 0 : 1;
            }
        }
        return n;
    };
    // The fresh view gets the same frame and text and also setTextContinues(true), so it matches
    // the probed view's state.
    auto fresh = [&](const text::AttributedString& t, const gfx::Rect& frame) {
        auto other = std::make_shared<TextView>(frame);
        other->editable = false;
        other->textStorage()->setAttributedString(t);
        other->setTextContinues(true);
        return ui.render(*other);
    };
    text::Attributes inRed = a;
    inRed.foregroundColor = gfx::Color(1, 0, 0);
    const text::AttributedString reddened(page, inRed);
    // Only the colour changes and the line breaks stay the same, so a view that painted its old
    // lines would still show black text.
    view->textStorage()->setAttributedString(reddened);
    EXPECT_EQ(differing(ui.render(*view), fresh(reddened, view->frame())), 0);
    // layoutIfNeeded runs before rendering so that the comparison is made after the lines are laid
    // out again for 320 points.
    view->setFrame({0, 0, 320, 1000});
    view->layoutIfNeeded();
    EXPECT_EQ(differing(ui.render(*view), fresh(reddened, view->frame())), 0);
}
