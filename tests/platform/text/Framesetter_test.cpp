#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "PangoOracle.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/text/CharacterClasses.h"
#include "platform/text/Frame.h"
#include "support/TextSample.h"

using namespace text;

namespace {

AttributedString readerString(const std::u16string& s, const char* fontName, double size, double spacing) {
    Attributes a;
    a.font = gfx::Font::named(fontName, size);
    a.paragraphStyle = ParagraphStyle{spacing, TextAlignment::Justified};
    return AttributedString(s, a);
}

std::vector<size_t> lineStarts(const Framesetter& fs, double width) {
    Frame f = fs.createFrame({0, 0}, gfx::Rect(0, 0, width, 1e12));
    std::vector<size_t> starts;
    for (const auto& line : f.lines()) {
        starts.push_back(line.range.location);
    }
    return starts;
}

}  // namespace

TEST(Framesetter, LineBreaksMatchPango) {
    struct Case {
        const char* font;
        const char* family;
        double size;
        double width;
        uint64_t seed;
    } cases[] = {
        {"FZLanTingKanHei-R-GBK", "Noto Sans CJK SC", 18, 365, 1},
        {"FZLanTingKanHei-R-GBK", "Noto Sans CJK SC", 21, 404, 2},
        {"WenQuanYiMicroHei", "WenQuanYi Micro Hei", 18, 365, 3},
        {"FZSong III-Z05S", "Noto Serif CJK SC", 25, 758, 4},
        {"FZKai-Z03S", "AR PL UKai CN", 16, 310, 5},
    };
    for (const auto& c : cases) {
        // Ext-B ideographs only where the font or its fallback draw them at one em.
        textsample::Generator gen(c.seed, std::string(c.family) == "Noto Sans CJK SC");
        std::u16string text = gen.text(20000);
        Framesetter fs(readerString(text, c.font, c.size, 8));
        auto ours = lineStarts(fs, c.width);
        auto pango = oracle::pangoLineStarts(text, c.family, c.size, c.width);
        ASSERT_EQ(ours.size(), pango.size()) << c.family << " " << c.size;
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] != pango[i] && differing++ < 3) {
                ADD_FAILURE() << c.family << " line " << i << " starts at " << ours[i] << ", Pango "
                              << pango[i] << ": "
                              << ns::fromUtf16(text.substr(ours[i] > 10 ? ours[i] - 10 : 0, 20));
            }
        }
        EXPECT_EQ(differing, 0u) << c.family;
    }
}

TEST(Framesetter, LinesRespectKinsokuAndTileTheText) {
    textsample::Generator gen(21);
    std::u16string text = gen.text(30000);
    for (double width : {180.0, 365.0}) {
        Framesetter fs(readerString(text, "FZLanTingKanHei-R-GBK", 18, 12));
        Frame frame = fs.createFrame({0, 0}, gfx::Rect(0, 0, width, 1e12));
        size_t expected = 0;
        for (const Line& line : frame.lines()) {
            ASSERT_EQ(line.range.location, expected);
            ASSERT_GT(line.range.length, 0u);
            expected = line.range.end();
            EXPECT_LE(line.width, width + 1e-6);
            char16_t first = text[line.range.location];
            EXPECT_FALSE(isLineStartProhibited(first))
                << "line starts with " << ns::fromUtf16(std::u16string(1, first));
            EXPECT_FALSE(isLowSurrogate(first));
            // The last drawn character: before the line break and any hanging space.
            size_t last = line.range.end();
            while (last > line.range.location &&
                   (isHardBreak(text[last - 1]) || isHangingSpace(text[last - 1]))) {
                --last;
            }
            if (last > line.range.location) {
                EXPECT_FALSE(isLineEndProhibited(text[last - 1]))
                    << "line ends with " << ns::fromUtf16(text.substr(last - 1, 1));
            }
        }
        EXPECT_EQ(expected, text.size());
        EXPECT_EQ(frame.visibleStringRange(), (ns::Range{0, text.size()}));
    }
}

TEST(Framesetter, BreaksFollowTheRulesAtTheEdges) {
    // Twenty ideographs fill a 360-point line at 18 points exactly.
    auto starts = [](const std::u16string& s, double width) {
        Framesetter fs(readerString(s, "FZLanTingKanHei-R-GBK", 18, 0));
        return lineStarts(fs, width);
    };
    std::u16string twenty(20, u'中');
    struct Case {
        std::u16string text;
        double width;
        std::vector<size_t> expected;
    } cases[] = {
        // An exact fit stays on one line.
        {twenty, 360, {0}},
        // Closing punctuation never starts a line: the character before it moves down with it.
        {twenty + u"。好", 360, {0, 19}},
        // Opening punctuation never ends a line; quotation marks also stay with the character before
        // them (UAX #14 glues them on both sides, as the root locale and Pango do).
        {std::u16string(19, u'中') + u"“好”", 360, {0, 18}},
        {std::u16string(19, u'中') + u"（好）", 360, {0, 19}},
        // "……" stays whole and does not start a line.
        {std::u16string(19, u'中') + u"……", 360, {0, 18}},
        // White space hangs past the edge without breaking the line early.
        {twenty + u"　　中", 360, {0, 22}},
        // A Latin word moves whole; a word wider than the line is cut between letters.
        {std::u16string(18, u'中') + u"iPhone", 360, {0, 18}},
        // Mandatory breaks, CR LF counted once; a surrogate pair is never split.
        {u"中\r\n国\n\n好", 360, {0, 3, 5, 6}},
        {std::u16string(19, u'中') + u"𠮷𠮷", 360, {0, 21}},
        // A line holds at least one character however narrow the width.
        {u"中国", 5, {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(starts(c.text, c.width), c.expected) << ns::fromUtf16(c.text);
    }

    // A word wider than the line: each line is as full as it can be, cut between letters.
    std::u16string word = u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
    Framesetter fs(readerString(word, "FZLanTingKanHei-R-GBK", 18, 0));
    Frame frame = fs.createFrame({0, 0}, gfx::Rect(0, 0, 100, 1e9));
    ASSERT_GT(frame.lines().size(), 3u);
    for (const Line& line : frame.lines()) {
        EXPECT_LE(line.width, 100);
        if (line.range.end() < word.size()) {
            EXPECT_GT(line.width + fs.typesetter().advance(line.range.end()), 100);
        }
    }
}

TEST(Frame, FitsWholeLinesAndReportsTheirGeometry) {
    textsample::Generator gen(5);
    std::u16string text = gen.text(3000);
    Framesetter fs(readerString(text, "FZLanTingKanHei-R-GBK", 18, 12));
    // Noto Sans CJK SC at 18 points: lines of 26.064, 12 apart; 14 lines need 14 × 26.064 + 13 × 12.
    double fourteen = 14 * 26.064 + 13 * 12;
    Frame exact = fs.createFrame({0, 0}, gfx::Rect(5, 20, 365, fourteen));
    ASSERT_EQ(exact.lines().size(), 14u);
    Frame shy = fs.createFrame({0, 0}, gfx::Rect(5, 20, 365, fourteen - 0.01));
    EXPECT_EQ(shy.lines().size(), 13u);
    const Line& first = exact.lines()[0];
    EXPECT_DOUBLE_EQ(first.origin.x, 5);
    EXPECT_NEAR(first.origin.y, 20 + 18 * 1.160, 1e-9);
    EXPECT_NEAR(exact.lines()[1].origin.y - first.origin.y, 26.064 + 12, 1e-9);
    EXPECT_NEAR(first.typographicBounds().height(), 26.064, 1e-9);
    EXPECT_EQ(exact.visibleStringRange().location, 0u);
    EXPECT_EQ(exact.visibleStringRange().length, exact.lines().back().range.end());
    // A frame from the middle continues where the first one stopped.
    size_t next = exact.visibleStringRange().end();
    Frame second = fs.createFrame({next, 0}, gfx::Rect(5, 20, 365, fourteen));
    EXPECT_EQ(second.visibleStringRange().location, next);
    // Too low for one line: nothing is visible.
    EXPECT_EQ(fs.createFrame({0, 0}, gfx::Rect(0, 0, 365, 20)).visibleStringRange().length, 0u);
    // Hit testing maps positions and offsets back and forth.
    size_t index = exact.stringIndexForPosition(0, 5 + 18 * 3 + 1);
    EXPECT_EQ(index, 3u);
    EXPECT_DOUBLE_EQ(exact.offsetForStringIndex(0, 3), 5 + 18 * 3);
}

TEST(Frame, JustifiesBetweenCharactersButNotInsideEllipsisDashOrWords) {
    std::u16string line1 = u"中中……中——中iPhone中中中";  // one full line, then a paragraph-final one
    std::u16string text = line1 + std::u16string(12, u'国') + u"\n短";
    Framesetter fs(readerString(text, "FZLanTingKanHei-R-GBK", 18, 0));
    Frame frame = fs.createFrame({0, 0}, gfx::Rect(0, 0, 365, 500));
    ASSERT_GE(frame.lines().size(), 3u);
    auto runs = frame.glyphRuns();
    std::map<size_t, double> xOf;
    for (const auto& run : runs) {
        for (const auto& g : run.glyphs) {
            xOf.emplace(g.unit, g.x);
        }
    }
    const auto& ts = fs.typesetter();
    auto gap = [&](size_t u) { return xOf.at(u + 1) - xOf.at(u) - ts.advance(u); };
    // Inside "……", "——" (a ligature: one cluster) and "iPhone": natural spacing.
    EXPECT_NEAR(gap(2), 0, 1e-9);
    EXPECT_FALSE(xOf.count(6));
    for (size_t u = 8; u < 13; ++u) {
        EXPECT_NEAR(gap(u), 0, 1e-9) << u;
    }
    // Between ideographs and next to punctuation: the same positive extra space.
    double extra = gap(0);
    EXPECT_GT(extra, 0);
    EXPECT_NEAR(gap(1), extra, 1e-9);
    EXPECT_NEAR(gap(3), extra, 1e-9);
    // The justified line ends at the right edge.
    const Line& l0 = frame.lines()[0];
    size_t lastUnit = l0.range.end() - 1;
    EXPECT_NEAR(xOf.at(lastUnit) + ts.advance(lastUnit), 365, 1e-6);
    // A paragraph's last line keeps natural spacing.
    const Line& last = frame.lines()[frame.lines().size() - 2];
    ASSERT_TRUE(last.endsParagraph);
    EXPECT_NEAR(gap(last.range.location), 0, 1e-9);
}

TEST(Frame, SpreadsAWholeNumberOfPointsInWholePoints) {
    // 20 ideographs of 18 points fill 360 of 365 points: the 5 left over go in whole points to five
    // of the 19 gaps, spread along the line, and every glyph stays on a whole point from the
    // rectangle's whole-point edge to its right edge.
    std::u16string text(25, u'国');
    Framesetter fs(readerString(text, "FZLanTingKanHei-R-GBK", 18, 0));
    Frame frame = fs.createFrame({0, 0}, gfx::Rect(5, 0, 365, 500));
    ASSERT_EQ(frame.lines().size(), 2u);
    ASSERT_EQ(frame.lines()[0].range.length, 20u);
    std::vector<double> xs;
    for (const auto& run : frame.glyphRuns()) {
        for (const auto& g : run.glyphs) {
            if (g.unit < 20) {
                xs.push_back(g.x);
            }
        }
    }
    ASSERT_EQ(xs.size(), 20u);
    int widened = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(xs[i], std::round(xs[i])) << i;
        if (i > 0) {
            double gap = xs[i] - xs[i - 1] - 18;
            EXPECT_TRUE(gap == 0 || gap == 1) << i << ": " << gap;
            widened += gap == 1;
        }
    }
    EXPECT_EQ(widened, 5);
    // No two widened gaps side by side: the space is spread, not bunched at one end.
    for (size_t i = 2; i < xs.size(); ++i) {
        EXPECT_FALSE(xs[i] - xs[i - 2] == 38) << i;
    }
    EXPECT_EQ(xs.front(), 5);
    EXPECT_EQ(xs.back() + 18, 370);
}

TEST(Frame, DrawsThePageInsideItsRectangle) {
    // A page cut from the middle of one long paragraph, drawn on its own as the page view does.
    textsample::Generator gen(9);
    std::u16string chapter = gen.text(4000);
    std::erase(chapter, u'\n');
    Attributes a;
    a.font = gfx::Font::named("FZLanTingKanHei-R-GBK", 18);
    a.paragraphStyle = ParagraphStyle{12, TextAlignment::Justified};
    a.foregroundColor = gfx::Color::black();
    gfx::Rect rect(5, 20, 365, 547);
    ns::Range page = Framesetter(AttributedString(chapter, a)).createFrame({0, 0}, rect).visibleStringRange();
    Framesetter fs{AttributedString(chapter.substr(0, page.length), a)};
    Frame frame = fs.createFrame({0, 0}, rect);
    ASSERT_EQ(frame.visibleStringRange(), page);
    auto ctx = gfx::Context::bitmap({375, 617}, 2, false);
    frame.draw(*ctx, true);
    auto image = ctx->makeImage();
    ASSERT_EQ(image->pixelWidth(), 750);

    // Ink only inside the rectangle (glyph ink may reach a little below the last baseline, never
    // below the rectangle), and ink on every line.
    int outside = 0;
    std::vector<int> inkPerLine(frame.lines().size(), 0);
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            if (image->pixel(x, y).alpha < 0.25) {
                continue;
            }
            gfx::Point p{x / 2.0, y / 2.0};
            if (!rect.contains(p)) {
                ++outside;
                continue;
            }
            for (size_t k = 0; k < frame.lines().size(); ++k) {
                if (frame.lines()[k].typographicBounds().insetBy(0, -1).contains(
                        gfx::Point{frame.lines()[k].origin.x + 1, p.y})) {
                    ++inkPerLine[k];
                }
            }
        }
    }
    EXPECT_EQ(outside, 0);
    for (size_t k = 0; k < inkPerLine.size(); ++k) {
        EXPECT_GT(inkPerLine[k], 500) << "line " << k;
    }
    // The page's text continues on the next page: its last line is justified to the right edge.
    int rightmost = 0;
    const Line& last = frame.lines().back();
    for (int y = static_cast<int>((last.origin.y - last.ascent) * 2); y < static_cast<int>(last.origin.y * 2);
         ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            if (image->pixel(x, y).alpha > 0.25) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GT(rightmost / 2.0, rect.maxX() - 4);

    // The frame keeps what it drew: drawn again, as a copy, or as the end of its text and back, it
    // paints what a new frame of the same text paints.
    auto drawn = [](const Frame& f, bool continues) {
        auto c = gfx::Context::bitmap({375, 617}, 2, false);
        f.draw(*c, continues);
        return c->makeImage();
    };
    auto differing = [](const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
        int n = 0;
        for (int y = 0; y < a->pixelHeight(); ++y) {
            for (int x = 0; x < a->pixelWidth(); ++x) {
                n += a->pixel(x, y).alpha != b->pixel(x, y).alpha ? 1 : 0;
            }
        }
        return n;
    };
    const Frame copy = frame;
    const gfx::ImagePtr ended = drawn(frame, false);
    EXPECT_GT(differing(ended, image), 0) << "the text's last line is not justified";
    EXPECT_EQ(differing(ended, drawn(fs.createFrame({0, 0}, rect), false)), 0);
    EXPECT_EQ(differing(drawn(frame, true), image), 0);
    EXPECT_EQ(differing(drawn(copy, true), image), 0);
    EXPECT_EQ(differing(drawn(copy, false), ended), 0);
}
