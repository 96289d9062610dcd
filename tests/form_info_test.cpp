// Form control removal: the kinds, their nesting over passes, the tag and
// comment tracking, the exports on files, and the corpus.
#include <gtest/gtest.h>

#include <string>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/pathological_pages.h"
#include "support/removal_checks.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToBytes;
using testing::ToString;
using testing::View;

Output Delete(Bytes d, const testing::Arguments& a) { return DeleteFormInfo(d, a.first); }

TEST(DeleteFormInfo, EachKindLosesItsTagsAndKeepsItsContent) {
  const testing::FilterCase cases[] = {
      {"input tags go whole, with their attributes",
       "a<input type=\"text\" name=\"q\">b<INPUT>c",
       {VORMIK_FORM_INPUT},
       "abc"},
      {"a form loses its two tags; the controls inside stay",
       "<form action=\"/s\"><input name=\"q\">go</form>",
       {VORMIK_FORM_FORM},
       "<input name=\"q\">go"},
      {"every kind at once, in one document; all text survives",
       "<form action=\"/s\"><fieldset><legend>Who</legend><label for=\"n\">Name</label><input id=\"n\">"
       "<select name=\"c\"><optgroup label=\"g\"><option>One</option><option selected>Two</option></optgroup>"
       "</select><textarea rows=\"2\">Note</textarea><button type=\"submit\">Go</button></fieldset></form>",
       {VORMIK_FORM_ALL},
       "WhoNameOneTwoNoteGo"},
      {"a kind that is not chosen keeps its tags",
       "<form><label>x</label></form>",
       {VORMIK_FORM_LABEL},
       "<form>x</form>"},
      {"flags 0 choose nothing", "<form><input></form>", {0}, "<form><input></form>"},
      {"bits above the tenth are ignored",
       "<form><input></form>",
       {static_cast<std::int32_t>(0xFFFFFC00u)},
       "<form><input></form>"},
      {"all bits set choose all ten kinds", "<form><input></form>", {-1}, ""},
      {"option and optgroup exclude each other",
       "<optgroup><option>a</option></optgroup>",
       {VORMIK_FORM_OPTION},
       "<optgroup>a</optgroup>"},
      {"a name that merely begins with a kind's name counts as that kind",
       "<optionx>a</option>",
       {VORMIK_FORM_OPTION},
       "a"},
      {"capital letters in the names",
       "<INPUT TYPE=text>x<Form>y</FORM>",
       {VORMIK_FORM_INPUT | VORMIK_FORM_FORM},
       "xy"},
      {"a document without form controls comes back byte for byte",
       "<p>plain \x82\xA0 text</p>\r\n",
       {VORMIK_FORM_ALL},
       "<p>plain \x82\xA0 text</p>\r\n"},
      {"an empty document", "", {VORMIK_FORM_ALL}, ""},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteFormInfo, NestingComesOutOneLevelPerPass) {
  const testing::FilterCase cases[] = {
      {"a selection list inside another: two passes", "<select><select>a</select></select>", {VORMIK_FORM_SELECT}, "a"},
      {"field sets three deep",
       "<fieldset>a<fieldset>b<fieldset>c</fieldset>d</fieldset>e</fieldset>",
       {VORMIK_FORM_FIELDSET},
       "abcde"},
      {"different kinds nested in each other go in the same pass",
       "<form><select><option>x</option></select></form>",
       {VORMIK_FORM_FORM | VORMIK_FORM_SELECT | VORMIK_FORM_OPTION},
       "x"},
      {"nested kinds mixed with nesting of one kind",
       "<form><label><label>a</label><input>b</label></form>",
       {VORMIK_FORM_ALL},
       "ab"},
      {"an outer opening tag without its end tag holds the inner pair at depth 2",
       "<label><label>x</label>",
       {VORMIK_FORM_LABEL},
       "<label><label>x</label>"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteFormInfo, TagEndsAndCommentsFollowTheTrackingRule) {
  const testing::FilterCase cases[] = {
      {"a '>' in a quoted value ends the opening tag there",
       "<form title=\"a>b\">c</form>",
       {VORMIK_FORM_FORM},
       "b\">c"},
      {"a '>' in a quoted value ends an input tag there", "<input value=\"a>b\">c", {VORMIK_FORM_INPUT}, "b\">c"},
      {"a '>' in a comment inside the input tag ends nothing; the comment closer's does",
       "<input <!-- > -->x",
       {VORMIK_FORM_INPUT},
       "x"},
      {"tags inside a comment are not touched",
       "<!-- <input><form>a</form> -->",
       {VORMIK_FORM_ALL},
       "<!-- <input><form>a</form> -->"},
      {"an input tag left open at the end stays", "a<input type=x", {VORMIK_FORM_INPUT}, "a<input type=x"},
      {"of two input literals in one tag the second gives the start",
       "a<input<input>b",
       {VORMIK_FORM_INPUT},
       "a<inputb"},
      {"an end tag with a blank before its '>' is no end tag",
       "<form>a</form >",
       {VORMIK_FORM_FORM},
       "<form>a</form >"},
      {"a stray end tag lowers the depth to -1, so the pair after it stays",
       "</form><form>a</form>",
       {VORMIK_FORM_FORM},
       "</form><form>a</form>"},
      {"a stray end tag of a kind not chosen changes nothing for the others",
       "</select><form>a</form>",
       {VORMIK_FORM_FORM},
       "</select>a"},
      {"an opening tag at position 0 without its '>': only its '<' goes", "<form</form>", {VORMIK_FORM_FORM}, "form"},
      {"elsewhere an opening tag without its '>' stays; the end tag goes",
       "x<form</form>",
       {VORMIK_FORM_FORM},
       "x<form"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

// The walks read 64 positions a step and compare eight bytes of a literal
// at a time: literals, comments and tags across two steps, literals longer
// than eight bytes, near misses behind the eighth byte, and literals in the
// last bytes of the document, where fewer than eight are left. Outputs
// worked out from the rules, a pass at a time.
TEST(DeleteFormInfo, LiteralsAreReadAcrossStepsAndToTheLastByte) {
  const std::string a60(60, 'a');
  const std::string a70(70, 'a');
  const testing::FilterCase cases[] = {
      {"an opening tag across two steps", a60 + "<select>x</select>", {VORMIK_FORM_SELECT}, a60 + "x"},
      {"a comment across two steps hides a literal",
       "<!--" + a70 + "<form>--><form>y</form>",
       {VORMIK_FORM_FORM},
       "<!--" + a70 + "<form>-->y"},
      // The '>' in the comment ends nothing; the closer's '>' ends the
      // opening tag, and the '>' behind it stays.
      {"an opening tag that ends at a comment closer in the next step",
       "<label <!--" + a60 + ">-->>z</label>",
       {VORMIK_FORM_LABEL},
       ">z"},
      {"tags of no literal and '>' outside tags around an input tag",
       "x>y<p><input name=a>z<b>>",
       {VORMIK_FORM_INPUT},
       "x>y<p>z<b>>"},
      {"three kinds nested twenty deep",
       testing::Nested("<form><fieldset><select>", "</select></fieldset></form>", 20),
       {VORMIK_FORM_ALL},
       "deep"},
      {"literals of nine and eleven bytes in capitals",
       "<TEXTAREA rows=2>t</TextArea><FIELDSET><LeGeNd>l</lEgEnD></FieldSet><OptGroup>o</OPTGROUP>",
       {VORMIK_FORM_ALL},
       "tlo"},
      // "</optgroupx" is no end tag and "<optgroux" no opening literal.
      {"near misses in the ninth byte and the eleventh",
       "<optgroup>o</optgroupx><optgroux>p</optgroup>",
       {VORMIK_FORM_OPTGROUP},
       "o</optgroupx><optgroux>p"},
      // 0xC6 and 0xD4 hold 'F' and 'T' in their low seven bits.
      {"bytes above 0x7F are not folded",
       "<\xC6ORM>a</form><inpu\xD4>",
       {VORMIK_FORM_FORM | VORMIK_FORM_INPUT},
       "<\xC6ORM>a</form><inpu\xD4>"},
      {"an end tag of eight bytes that ends the document", "<label>a</label>", {VORMIK_FORM_LABEL}, "a"},
      {"an end tag cut short by the end of the document",
       "<label>a</label",
       {VORMIK_FORM_LABEL},
       "<label>a</label"},
      // The last "<form" opens a pair that never closes.
      {"an opening literal in the last five bytes", "<form>b</form><form", {VORMIK_FORM_FORM}, "b<form"},
      {"an input tag in the last bytes", "c<INPUT>", {VORMIK_FORM_INPUT}, "c"},
  };
  testing::ExpectFilterCasesInBothForms(cases, Delete);
}

// An end tag of another kind inside an opening tag (as in
// <option o="</select>">) ends that tag at its own '>' while it stands; once
// it has gone with the pair it closes, the tag runs on to the next tag end.
// Every kind chosen; each case with the fast walks and again with the
// literal scans and passes. Outputs worked out from the rules, a pass at a
// time.
TEST(FormTagsEndedByAnEndTagInside, RemoveWhatEachPassRemoves) {
  const testing::DocumentCase cases[] = {
      // Pass 1: the select goes with the </select> in the option's tag, and
      // the option from its '<' to that end tag's '>' with its end tag; the
      // quote and '>' behind stay, and so does the stray </select>.
      {"the end tag and the opening tag go in the same pass", "<select><option o=\"</select>\">x</option></select>",
       "\">x</select>"},
      // Pass 1 as above for the outer level, and the inner select with its
      // </select>. Pass 2: the inner option's tag ends at the '>' behind
      // the quote now, and goes with its end tag.
      {"two levels: the inner opening tag runs on once its end tag has gone",
       testing::Nested("<select><option o=\"</select>\">", "</option></select>", 2), "\">deep</select></select>"},
      // Pass 1: the outer option and the select (with the end tag inside
      // the inner option). Pass 2: the inner option runs on over the quote
      // and the <b> tag, to its '>'.
      {"the tag runs on over a tag that begins no literal",
       "<option><select><option o=\"</select>\"<b>x</option></select></option>", "x</select>"},
      // Pass 1 as above, and the label pair. Pass 2: the inner option's tag
      // runs on to its own end tag, which closes it before any tag end: its
      // record keeps no end, so only byte 0 goes with the </option>.
      {"the tag runs on to a literal",
       "<option><select><option o=\"</select>\"<label>x</label></option></select></option>",
       "option o=\"\"x</select>"},
      // Pass 1 leaves "<in" and "put>" side by side in the inner option's
      // tag: pass 2 finds an input tag there, which takes the tag end; the
      // option keeps no end, and loses byte 0 with its end tag.
      {"the end tag's deletion joins a literal inside the tag",
       "<option><select><option o=<in</select>put>x</option></select></option>", "option o=x</select>"},
      // The input tag goes in pass 1 up to the end tag's '>', before the
      // inner form could go: the inner form never closes.
      {"an input tag whose end tag inside closes a deeper pair", "<form><form><input v=\"</form>\">a</form>",
       "<form>\">a"},
      {"an input tag whose end tag inside goes in the same pass", "<form><input v=\"</form>\">a", "\">a"},
      {"an end tag inside that closes nothing goes with the opening tag", "<option o=\"</select>\">x</option>",
       "\">x"},
      // The select goes in pass 1; the option never closes, and its tag
      // runs on to the '>' behind the quote from pass 2 on.
      {"an opening tag that never closes keeps its tag", "<select><option o=\"</select>\">x", "<option o=\"\">x"},
      // Pass 1: the outer select, the button (its end tag stands in the
      // last select's tag). Pass 2: that tag, which never goes, runs on
      // over a </select>, which brings the depth back to 1 at its '>': the
      // select that leads the tag of three literals, open at depth 1, ends
      // there, and the next </select> takes it whole with that tag.
      {"an opening tag that never goes runs on over an end tag of its kind",
       "<select>><select<option<button>><select</button></select></select></select>", ">"},
      // The </select> closes the select it stands in before the tag's end
      // is read: only byte 0 goes with it, and the last </select> is a
      // stray.
      {"an end tag of the opening tag's own kind", "<select o=\"</select>\">x</select>", "select o=\"\">x</select>"},
  };
  const auto forms = [](Bytes d) { return DeleteFormInfo(d, VORMIK_FORM_ALL); };
  testing::ExpectCases(cases, forms);
  const testing::LiteralScansOn literal;
  testing::ExpectCases(cases, forms);
}

// Tags of three opening literals of three kinds: the last one owns the tag
// end; once it has gone, the tag runs on to the next tag end, which the
// middle one then owns, and once that one has gone with its tag, the first.
// Every kind chosen; each case with the fast walks and again with the
// literal scans and passes. Outputs worked out from the rules, a pass at a
// time.
TEST(FormTagsOfThreeLiterals, RemoveWhatEachPassRemoves) {
  const testing::DocumentCase cases[] = {
      // Pass 1: the first option's tag and end tag go, the first select
      // and button lose their end tags, the button its '<' at 0 as well.
      // Pass 2: the second option goes, and the second button, held by
      // nothing, loses its end tag; the select in front of it holds the
      // second select open.
      {"nested two deep from byte 0",
       testing::Nested("<button <select <option>>", "</option></select></button>", 2),
       "button <select ><button <select >deep</select>"},
      // Pass 1: the select around, the option, and the button's end tag.
      // Pass 2: the select owns the first '>' behind the option's tag and
      // goes up to it with its end tag; the button never closes.
      {"the middle literal outlives the last one",
       "<select><button <select <option>>>x</option></button></select></select>", "<button >x"},
      // Pass 1 the option, pass 2 the select up to the first '>' behind,
      // pass 3 the inner button up to the second: one '>' stays.
      {"each literal outlives the one behind it",
       "<button><button><select><button <select <option>>>>x</option></select></button></select></button></button>",
       ">x"},
      // Pass 1 takes every pair; the select and the form keep their
      // opening literals (the form loses byte 0), and the select, alone in
      // its tag now, finds no end.
      {"the tag runs on to a literal once the last one has gone",
       "<form <select <option>\"<label>x</label></option></select></form>", "form <select \"x"},
      // The input tag goes in pass 1 up to the first '>'; the select and
      // the form lose their end tags.
      {"an input tag as the last literal", "<form <select <input>>x</select></form>", "form <select >x"},
      // The select of the tag, open for good from pass 2 on, holds the
      // inner one of the pair behind at depth 2.
      {"a literal that stays open holds a later pair of its kind",
       "x<button <select <option>>a</option></select></button><select><select>b</select></select>",
       "x<button <select >a<select>b</select>"},
  };
  const auto forms = [](Bytes d) { return DeleteFormInfo(d, VORMIK_FORM_ALL); };
  testing::ExpectCases(cases, forms);
  const testing::LiteralScansOn literal;
  testing::ExpectCases(cases, forms);
}

TEST(DeleteFormInfo, WritesTheDocumentsOwnBytesExactly) {
  // A document that itself ends in zero bytes keeps them.
  const Output one = DeleteFormInfo(View(std::string("a<input>\0", 9)), VORMIK_FORM_INPUT);
  EXPECT_EQ(ToString(one.bytes), std::string("a\0", 2));
  const Output two = DeleteFormInfo(View(std::string("\0\0", 2)), VORMIK_FORM_ALL);
  EXPECT_EQ(ToString(two.bytes), std::string("\0\0", 2));
}

TEST(DeleteFormInfo, TheExportOnFiles) {
  testing::ScratchDir dir;
  const std::string input = "x<form><input type=\"text\"><label>L</label></FORM>y";
  testing::ExpectExportMatches(
      dir, ToBytes(input), DeleteFormInfo(View(input), VORMIK_FORM_ALL),
      [](const char* in, const char* out) { return fHtmlDeleteFormInfo(in, out, VORMIK_FORM_ALL, 0); },
      "all kinds");
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("out.html"))), "xLy");

  testing::ExpectMissingInputWritesNothing(
      dir, [](const char* in, const char* out) { return fHtmlDeleteFormInfo(in, out, VORMIK_FORM_ALL, 0); });

  testing::ExpectFailedWriteKeepsOldOutput(dir, "<form>kept</form>", [](const char* in, const char* out) {
    return fHtmlDeleteFormInfo(in, out, VORMIK_FORM_ALL, 0);
  });

  // The output may be the input file itself.
  testing::WriteFile(dir.File("same.html"), std::string("<input>kept"));
  ASSERT_EQ(fHtmlDeleteFormInfo(dir.File("same.html").c_str(), dir.File("same.html").c_str(), 1, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("same.html"))), "kept");
}

TEST(DeleteFormInfo, AWorkingBufferThatCannotBeAllocatedGivesZeroAndNoOutput) {
  testing::ScratchDir dir;
  // The document's two buffers come first, then the mask and the range list.
  testing::ExpectAllocationFailuresWriteNothing(dir, "<form>a</form>", 3, 4, [](const char* in, const char* out) {
    return fHtmlDeleteFormInfo(in, out, VORMIK_FORM_ALL, 0);
  });
}

TEST(DeleteFormInfo, CorpusPagesLoseOnlyFormTags) {
  testing::ScratchDir dir;
  const char* const kOpenings[] = {"<input", "<form",  "<button",   "<textarea", "<select",
                                   "<option", "<optgroup", "<label", "<fieldset", "<legend"};
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& path = page.path;
    const auto& bytes = page.bytes;
    const Output out = DeleteFormInfo(Bytes(bytes), VORMIK_FORM_ALL);
    ASSERT_TRUE(out.written) << path;
    EXPECT_EQ(out.value, 1) << path;
    EXPECT_LE(out.bytes.size(), bytes.size()) << path;
    EXPECT_TRUE(testing::IsSubsequence(out.bytes, bytes)) << path;
    bool has_controls = false;
    for (const char* opening : kOpenings) has_controls = has_controls || testing::ContainsFolded(bytes, opening);
    if (!has_controls) {
      EXPECT_EQ(out.bytes, bytes) << path;
    }
    // The passes end only when one finds nothing, so a second run finds nothing.
    EXPECT_EQ(DeleteFormInfo(Bytes(out.bytes), VORMIK_FORM_ALL).bytes, out.bytes) << path;
    EXPECT_EQ(DeleteFormInfo(Bytes(bytes), 0).bytes, bytes) << path;
    testing::ExpectExportMatches(
        dir, bytes, out,
        [](const char* in, const char* o) { return fHtmlDeleteFormInfo(in, o, VORMIK_FORM_ALL, 0); },
        path);
  });
}

}  // namespace
}  // namespace vormik
