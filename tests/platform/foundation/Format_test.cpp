/*
 * Checks ns::format and ns::formatWith against expected text: printf conversions, the %@
 * conversion for strings, numbers and ns::Value objects, positional arguments, widths, and that an
 * argument's own text is copied without being read as a format. A literal format has its argument
 * count checked at compile time through ns::detail::formatArgumentCount, while formatWith takes a
 * format known only at run time and an array of ns::FormatArg, and prints what it can when format
 * and arguments disagree.
 */
#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Format, ProducesPrintfTextWithObjectConversions) {
    const std::string name = "斗破苍穹";
    const ns::Value integer(21);
    const ns::Value real(21.5);
    // A real with no fractional part prints through %@ without a decimal point, "21" rather than
    // "21.0".
    const ns::Value whole(21.0);
    const ns::Value flag(true);
    const std::size_t size = 42;
    const long long big = 1234567890123LL;

    struct Case {
        std::string actual;
        std::string expected;
    };
    // Every case is formatted when the array is built and compared with EXPECT_EQ, so one failing
    // case still lets the rest be checked.
    const Case cases[] = {
        {ns::format("%@_%@_%@", name, "天蚕土豆", 3), "斗破苍穹_天蚕土豆_3"},
        {ns::format("%@|%@|%@|%@", integer, real, whole, flag), "21|21.5|21|1"},
        {ns::format("%@ %@", 0.1, 2.0), "0.1 2"},
        {ns::format("%@", 0.1f), "0.1"},
        {ns::format("%d/%i/%ld/%lld", 1, -2, 3L, big), "1/-2/3/1234567890123"},
        {ns::format("%zd %zu %lu %u", size, size, size, 7u), "42 42 42 7"},
        {ns::format("%u", -1), "4294967295"},
        {ns::format("%d", 4294967297LL), "1"},  // %d reads an int, as printf does
        {ns::format("%f|%.1f|%.2f|%g", 1.5, 12.34, 2.0 / 3, 0.0001), "1.500000|12.3|0.67|0.0001"},
        {ns::format("%.0f", 2.5), "2"},
        {ns::format("%s and %s", "a", name), "a and 斗破苍穹"},
        {ns::format("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10"},
        {ns::format("100%%"), "100%"},
        {ns::format("[%5d][%-5d][%05d][%+d]", 42, 42, 42, 42), "[   42][42   ][00042][+42]"},
        {ns::format("[%4@][%-4@]", "墨", "墨"), "[   墨][墨   ]"},
        {ns::format("%2$@-%1$@", "a", "b"), "b-a"},
        {ns::format("%d %@", true, false), "1 0"},
        {ns::format("%c", 65), "A"},
        {ns::format("%@", ns::Value()), "<null>"},
        {ns::format("%@", ns::Value::array({1, "two"})), "(\n    1,\n    two\n)"},
        {ns::format("%d", ns::Value("21")), "21"},
        {ns::format("%.1f", ns::Value("2.25")), "2.2"},
    };
    for (const auto& c : cases) {
        // Examples: %u of -1 wraps to 2^32 - 1, %d of 2^32 + 1 keeps only the low 32 bits (1),
        // %.0f of 2.5 rounds half to even (2), and a width on %@ counts characters, so one
        // three-byte "墨" gets three spaces to reach 4.
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(Format, NeverInterpretsTheTextOfAnArgument) {
    // Holds every kind of conversion, %n, an escaped percent and a huge width; each test expects
    // it back verbatim, so none of it is taken as a format.
    const std::string hostile = "%@%d%s%n%%%x%999999999d";
    EXPECT_EQ(ns::format("%@", hostile), hostile);
    EXPECT_EQ(ns::format("<%s>", hostile), "<" + hostile + ">");
    // The same holds when the text is wrapped in an ns::Value and followed by another argument.
    EXPECT_EQ(ns::format("%@:%@", ns::Value(hostile), 1), hostile + ":1");
}

TEST(Format, TrustedRuntimeFormatsTolerateMistakes) {
    const ns::FormatArg args[] = {ns::FormatArg("x")};
    // Missing arguments print nothing; an unknown conversion is copied as it stands.
    EXPECT_EQ(ns::formatWith("%@-%@", args), "x-");
    // An unknown conversion uses no argument, so "x" still reaches the %@ after it.
    EXPECT_EQ(ns::formatWith("%k %@", args), "%k x");
    EXPECT_EQ(ns::formatWith("end %", args), "end %");
    // A positional index past the last argument prints nothing rather than failing.
    EXPECT_EQ(ns::formatWith("%9$@", args), "");
}

// The argument count is checked at compile time; these would not compile:
//   ns::format("%@ %@", 1);
//   std::string f = "%@"; ns::format(f, 1);
static_assert(ns::detail::formatArgumentCount("%@ %d %% %.1f") == 3);
// The count for positional conversions is the highest index used; %% in the line above counts for
// nothing.
static_assert(ns::detail::formatArgumentCount("%2$@ %1$@") == 2);
// -1 marks a format that cannot be read, a trailing % or an unknown conversion, which is what
// makes a bad literal fail to compile.
static_assert(ns::detail::formatArgumentCount("%") == -1);
static_assert(ns::detail::formatArgumentCount("%y") == -1);

}  // namespace
