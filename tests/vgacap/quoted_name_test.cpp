// Names in messages: nothing in them may act on the terminal that shows
// the message, and what is printable stays readable.
#include "outputs/quoted_name.h"

#include <gtest/gtest.h>

namespace {

TEST(QuotedName, ControlsAndBadBytesAreEscapedAndTheRestKept) {
  struct Case {
    const char* name;
    bool utf8;
    const char* quoted;
  };
  const Case cases[] = {
      {"out.gif", true, "'out.gif'"},
      {"it's a\\b", true, "'it\\'s a\\\\b'"},
      {"\x1b]2;title\a\x1b[31m", true, "'\\x1b]2;title\\x07\\x1b[31m'"},
      {"tab\tnew\nline\x7f", true, "'tab\\x09new\\x0aline\\x7f'"},
      {"caf\xc3\xa9 \xe2\x82\xac", true, "'caf\xc3\xa9 \xe2\x82\xac'"},  // é and € stay
      {"caf\xc3\xa9", false, "'caf\\xc3\\xa9'"},                       // not in a non-UTF-8 locale
      {"\x9b" "2J", true, "'\\x9b2J'"},                                 // CSI as one byte
      {"\xc2\x9b" "2J", true, "'\\xc2\\x9b2J'"},                         // CSI in UTF-8
      {"ab\xe2\x80\xae" "cd", true, "'ab\\xe2\\x80\\xaecd'"},            // right-to-left override
      {"\xc0\xaf \xed\xa0\x80 \xe2\x82", true, "'\\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82'"},  // overlong, surrogate, cut
  };
  for (const Case& c : cases) EXPECT_EQ(vgacap::Quoted(c.name, c.utf8), c.quoted) << c.name;
}

}  // namespace
