// Unmatched end-tag removal: the element table, the counting of open tags,
// the tag and comment rule of the filter, the passes, the exports on files,
// and the corpus.
#include <gtest/gtest.h>

#include <string>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/removal_checks.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToBytes;
using testing::ToString;
using testing::View;

Output Delete(Bytes d, const testing::Arguments&) { return DeleteNothingEndTag(d); }

// The 76 element names, as the element table lists them.
const char* const kElements[] = {
    "a",        "applet",  "blockquote", "button", "body",    "big",      "b",        "colgroup", "caption",
    "center",   "code",    "cite",       "div",    "dfn",     "del",      "dl",       "dt",       "dd",
    "em",       "frameset", "fieldset",  "font",   "form",    "html",     "head",     "h1",       "h2",
    "h3",       "h4",      "h5",         "h6",     "iframe",  "ins",      "i",        "kbd",      "legend",
    "label",    "li",      "marquee",    "map",    "noframes", "nobr",    "optgroup", "option",   "object",
    "ol",       "pre",     "p",          "q",      "ruby",    "rb",       "rt",       "rp",       "strike",
    "select",   "script",  "strong",     "small",  "span",    "samp",     "sup",      "sub",      "s",
    "textarea", "title",   "table",      "thead",  "tfoot",   "tbody",    "tt",       "tr",       "td",
    "th",       "ul",      "u",          "var"};
static_assert(sizeof(kElements) / sizeof(kElements[0]) == 76);

TEST(DeleteNothingEndTag, EveryElementHasACountOfItsOwn) {
  // Behind an open <A>, the end tags of all the other elements close
  // nothing and go; the end tag of A closes it and stays.
  for (const char* a : kElements) {
    std::string input = std::string("<") + a + ">";
    for (const char* b : kElements) {
      if (std::string(a) != b) input += std::string("</") + b + ">";
    }
    input += std::string("</") + a + ">";
    EXPECT_EQ(ToString(DeleteNothingEndTag(View(input)).bytes), std::string("<") + a + "></" + a + ">") << a;
  }
}

TEST(DeleteNothingEndTag, OnlyTheNamesOfTheTableAreRecognised) {
  const testing::FilterCase cases[] = {
      {"abbr, br, hr, img and h7 are no elements of the table",
       "</abbr></br></hr></img></h7>",
       {},
       "</abbr></br></hr></img></h7>"},
      {"nor are names starting with g, j, w, x, y, z or a digit",
       "</g></jx></wbr></xmp></y></z></1>",
       {},
       "</g></jx></wbr></xmp></y></z></1>"},
      {"dir is neither div nor a two-letter d name", "</dir>", {}, "</dir>"},
      {"dl, dt and dd are taken on two letters: <dlx> opens a dl", "<dlx></dl>", {}, "<dlx></dl>"},
      {"so is em: <embed> opens an em", "<embed src=x></em>", {}, "<embed src=x></em>"},
      {"and an end tag that begins with em closes an em", "</emx></EMBED>", {}, ""},
      {"the second letter of the two-letter names in either case", "</DT></dD>", {}, ""},
      {"the digit of h1 to h6 must be followed by a delimiter", "</h1x></H6>", {}, "</h1x>"},
      {"a tab does not end a name", "</p\t>", {}, "</p\t>"},
      {"a blank, LF or CR does", "</P ></p\n></p\r>", {}, ""},
      {"a '/' does not end a name", "<p/></p/></p>", {}, "<p/></p/>"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteNothingEndTag, EndTagsThatCloseNothingGo) {
  const testing::FilterCase cases[] = {
      {"an empty document", "", {}, ""},
      {"a lone end tag", "</p>", {}, ""},
      {"counts are per element, not by nesting", "<b><i></b></i>", {}, "<b><i></b></i>"},
      {"nothing is open when the end tag comes; the opening tag after it stays", "</b><b>text", {}, "<b>text"},
      {"the second end tag of one pair", "<p>a</p></p>", {}, "<p>a</p>"},
      {"another element's open tag does not help", "<b></i></b>", {}, "<b></b>"},
      {"capital letters", "<P>a</P></P>", {}, "<P>a</P>"},
      {"an opening tag written with '/>' never counts", "<p /></p>", {}, "<p />"},
      {"an end tag whose '>' follows a '/' stays", "</p />", {}, "</p />"},
      {"an opening tag cut off by a '<' does not count", "<p <b></p>", {}, "<p <b>"},
      {"an end tag cut off by a '<' is not deleted", "</p <b>", {}, "</p <b>"},
      {"an end tag without its '>' still uses up an open tag", "<b></b </b>", {}, "<b></b "},
      {"a tag cut off by the end of the document stays", "a</p", {}, "a</p"},
      {"a '>' at the very start is text", ">x</p>", {}, ">x"},
      {"a document without end tags comes back byte for byte",
       "<p>plain \x82\xA0 text<br>\r\n",
       {},
       "<p>plain \x82\xA0 text<br>\r\n"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteNothingEndTag, CommentsHideTagsButNotTheirCounts) {
  const testing::FilterCase cases[] = {
      {"an end tag in a comment uses up the open tag, so the one after it goes",
       "<b><!-- </b> --></b>",
       {},
       "<b><!-- </b> -->"},
      {"nothing in a comment is deleted", "<!-- </b> -->", {}, "<!-- </b> -->"},
      {"an opening tag in a comment does not count", "<!-- <p> --></p>", {}, "<!-- <p> -->"},
      {"the comment ends at the first '-' of its closer: the '>' behind ends a <p",
       "<!-- <p --></p>",
       {},
       "<!-- <p --></p>"},
      {"a comment never closed: no end tag in it goes", "<b><!-- </b></b>", {}, "<b><!-- </b></b>"},
      {"'<!-->' is a whole comment", "<!--></p>", {}, "<!-->"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteNothingEndTag, ADeletionThatFormsANewEndTagTakesAnotherPass) {
  const testing::FilterCase cases[] = {
      {"</b> goes in the first pass, the </p> so formed in the second", "<</b>/p>", {}, ""},
      {"three levels of joined tags", "<<</b>/i>/p>x", {}, "x"},
      {"a joined end tag that closes something stays", "<p><</b>/p>", {}, "<p></p>"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

// Cases whose bytes act across the 64-byte steps of the walk: each is put
// behind 0 to 70 bytes of text and before none or 80 bytes of '.', which
// join nothing and end no name, and both forms must give the padding back
// around the case's own result. In front of the text stands nothing, or
// five pairs of <i> tags, whose '<' and '>' come close enough together for
// the walk to go on 64 positions a step.
TEST(DeleteNothingEndTag, EveryCaseHoldsAtEveryPlaceOfALongPage) {
  const testing::DocumentCase cases[] = {
      {"a run of '<' ends the pending end tag: its '>' closes nothing", "</b<<<>", "</b<<<>"},
      {"an end tag behind a run of '<' goes all the same", "<<</p>", "<<"},
      {"in a comment, '<!--' opens nothing more and only the closer ends it", "<b><!-- <!-- </b> --></b>",
       "<b><!-- <!-- </b> -->"},
      {"'<!-->' opens and closes a comment", "<!--></p>", "<!-->"},
      {"'<!--->' closes at its second dash", "<!---></p>", "<!--->"},
      {"a '>' in a comment ends no tag", "<!-- > </p> -->", "<!-- > </p> -->"},
      {"'<!-' opens no comment", "<!- </p>", "<!- "},
      {"a comment opened inside a tag ends that tag", "<p <!-- --> </p>", "<p <!-- --> "},
      {"'<' before '@', '[', '`' or '{' opens no name", "</p<@></p<[></p<`></p<{>", "</p<@></p<[></p<`></p<{>"},
      {"'<' before a byte above 0x7F opens no name", "<\xC1></p>", "<\xC1>"},
      {"'</' before a byte above 0x7F names nothing", "</\xC1></p>", "</\xC1>"},
      {"long names in either case, each followed by a delimiter",
       "</blockquote></BLOCKQUOTEX></fieldset ></FRAMESET\r></Noframes\n>", "</BLOCKQUOTEX>"},
      {"a long name cut short is no name", "</blockquot></LOCKQUOTE>", "</blockquot></LOCKQUOTE>"},
      {"the two-letter names read on two letters", "</dl\t></EMX></ddd>", ""},
      {"an opening tag counts, its end tag stays, the next goes", "<Table x></TABLE></table>", "<Table x></TABLE>"},
      {"a deletion that forms a new end tag", "<</b>/p>", ""},
      {"opening tags written with '/>' never count", "<p /><p /><p /><p /><p /><p /><p /><p /></p>",
       "<p /><p /><p /><p /><p /><p /><p /><p />"},
      {"end tags close as many opening tags as there are", "<b><b><b></b></b></b></b></b>", "<b><b><b></b></b></b>"},
  };
  const auto check = [&] {
    for (const auto& c : cases) {
      for (std::size_t front = 0; front <= 70; ++front) {
        for (const std::size_t back : {std::size_t{0}, std::size_t{80}}) {
          for (const char* pairs : {"", "<i></i><i></i><i></i><i></i><i></i>"}) {
            const std::string head = pairs + std::string(front, 'x');
            const std::string tail(back, '.');
            const std::string input = head + c.input + tail;
            EXPECT_EQ(ToString(DeleteNothingEndTag(View(input)).bytes), head + c.expected + tail)
                << c.why << " at " << front << ", " << back << (*pairs != '\0' ? ", behind pairs" : "");
          }
        }
      }
    }
  };
  check();
  const testing::LiteralScansOn literal;
  check();
}

TEST(DeleteNothingEndTag, WritesTheDocumentsOwnBytesExactly) {
  const Output out = DeleteNothingEndTag(View(std::string("</p>a\0", 6)));
  EXPECT_EQ(ToString(out.bytes), std::string("a\0", 2));
}

TEST(DeleteNothingEndTag, TheExportOnFiles) {
  testing::ScratchDir dir;
  const std::string input = "</div><div>x</div></td>";
  testing::ExpectExportMatches(
      dir, ToBytes(input), DeleteNothingEndTag(View(input)),
      [](const char* in, const char* out) { return fHtmlDeleteNothingEndTag(in, out, 0, 0); }, "simple");
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("out.html"))), "<div>x</div>");

  testing::ExpectMissingInputWritesNothing(
      dir, [](const char* in, const char* out) { return fHtmlDeleteNothingEndTag(in, out, 0, 0); });

  testing::ExpectFailedWriteKeepsOldOutput(
      dir, "a</p>b", [](const char* in, const char* out) { return fHtmlDeleteNothingEndTag(in, out, 0, 0); });

  // The output may be the input file itself.
  testing::WriteFile(dir.File("same.html"), std::string("a</p>b"));
  ASSERT_EQ(fHtmlDeleteNothingEndTag(dir.File("same.html").c_str(), dir.File("same.html").c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("same.html"))), "ab");

  // An output in a folder that does not exist gives 0.
  EXPECT_EQ(fHtmlDeleteNothingEndTag(dir.File("same.html").c_str(), dir.File("no/such/out.html").c_str(), 0, 0), 0);
}

TEST(DeleteNothingEndTag, AWorkingBufferThatCannotBeAllocatedGivesZeroAndNoOutput) {
  testing::ScratchDir dir;
  // The document's two buffers come first, then the mask and the range list.
  testing::ExpectAllocationFailuresWriteNothing(dir, "</p>", 3, 4, [](const char* in, const char* out) {
    return fHtmlDeleteNothingEndTag(in, out, 0, 0);
  });
}

TEST(DeleteNothingEndTag, CorpusPagesLoseOnlyEndTags) {
  testing::ScratchDir dir;
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& path = page.path;
    const auto& bytes = page.bytes;
    const Output out = DeleteNothingEndTag(Bytes(bytes));
    ASSERT_TRUE(out.written) << path;
    EXPECT_EQ(out.value, 1) << path;
    EXPECT_LE(out.bytes.size(), bytes.size()) << path;
    EXPECT_TRUE(testing::IsSubsequence(out.bytes, bytes)) << path;
    if (!testing::ContainsFolded(bytes, "</")) {
      EXPECT_EQ(out.bytes, bytes) << path;
    }
    // The passes end only when one finds nothing, so a second run finds nothing.
    EXPECT_EQ(DeleteNothingEndTag(Bytes(out.bytes)).bytes, out.bytes) << path;
    testing::ExpectExportMatches(
        dir, bytes, out, [](const char* in, const char* o) { return fHtmlDeleteNothingEndTag(in, o, 0, 0); },
        path);
  });
}

}  // namespace
}  // namespace vormik
