// How the sandbox tells what the effect makes of a block, the notes it gives
// on a scene, quoted words and printable messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/effect_block_reading.h"
#include "scene/printable_text.h"
#include "scene/scene_notes.h"
#include "scene/scene_reader.h"
#include "scene/scene_words.h"

namespace plix::scene {
namespace {

using Kind = BlockLineReading::Kind;

// Short spellings are taken as full setting names: AgeM sets ageMin, S sets startFrame and Re sets
// regist. Each string is one line, so lines[i] is the i-th string and index 0 is the opening.
TEST(EffectBlockReading, FollowsTheEffectsOwnRules) {
    const BlockReading r = readEffectBlock({"PLIX_START", "AgeM 7", "S 12", "Re 3", "Avoid 5", "V0Min two",
                                            "Birth 59.99", "V0Max", "SpreadMin 1,5", "v0min 2", "RE", "AgeMax 99",
                                            "Gravity 1d1", "PLIX", "V0Min 9"});
    EXPECT_EQ(r.settings.ageMin, 7);
    EXPECT_EQ(r.settings.startFrame, 12); // START_F is tested before SpreadMin
    EXPECT_EQ(r.settings.regist, 3.0);
    EXPECT_EQ(r.settings.avoidX, 5.0);
    // Only the first number of the text counts, so "1,5" gives SpreadMin 1.
    EXPECT_EQ(r.settings.v0Min, 0.0);     // 'two' reads as 0
    // Birth keeps only the whole part of 59.99. The full 59.99 is still what a following line
    // without a value takes.
    EXPECT_EQ(r.settings.birthRate, 59);
    EXPECT_EQ(r.settings.v0Max, 59.99);   // the value of the line before
    EXPECT_EQ(r.settings.spreadMin, 1);
    EXPECT_EQ(r.settings.ageMax, 60);     // the reference name line is no setting
    // The text "1d1" comes out as 10.
    EXPECT_EQ(r.settings.gravity, 10.0);
    // Lowercase "v0min 2" matches no setting, so it is Ignored and v0Min keeps the 0 read from
    // "two".
    EXPECT_EQ(r.lines[9].kind, Kind::Ignored);
    // "RE" marks a reference, and the line after it is taken as its name instead of a setting,
    // which is why AgeMax 99 is not applied.
    EXPECT_EQ(r.lines[10].kind, Kind::Reference);
    EXPECT_EQ(r.lines[11].kind, Kind::ReferenceName);
    // A bare "PLIX" closes the block at index 13, which endLine records. The "V0Min 9" after it is
    // never read.
    EXPECT_EQ(r.lines[13].kind, Kind::End);
    EXPECT_EQ(r.lines[14].kind, Kind::Unread);
    EXPECT_EQ(r.endLine, 13u);
}

TEST(EffectBlockReading, AFirstLineThatIsNotTheOpeningReadsNothing) {
    const BlockReading r = readEffectBlock({"V0Min 3", "PLIX_START", "V0Min 4"});
    EXPECT_EQ(r.lines[0].kind, Kind::NotOpening);
    EXPECT_EQ(r.lines[1].kind, Kind::Unread);
    EXPECT_EQ(r.settings.v0Min, 1.0);
    EXPECT_EQ(readEffectBlock({"", "V0Min 4"}).settings.v0Min, 4.0); // an empty first line opens
}

// Each value is converted as the effect stores it. 1e12 is clamped to the int maximum 2147483647,
// and -3.7 is cut toward zero to -3. 1e999 becomes infinity and 1e-999 becomes 0.
TEST(EffectBlockReading, ValuesHeldAsTheEffectHoldsThem) {
    const BlockReading r = readEffectBlock({"PLIX_START", "Birth 1e12", "AgeMin -3.7", "V0Min 1e999", "V0Max 1e-999",
                                            "AgeMax", "PLIX_END"});
    EXPECT_EQ(r.settings.birthRate, 2147483647);
    EXPECT_EQ(r.settings.ageMin, -3);
    EXPECT_TRUE(std::isinf(r.settings.v0Min));
    EXPECT_EQ(r.settings.v0Max, 0.0);
    EXPECT_EQ(r.settings.ageMax, 0); // takes 1e-999, read as 0
    // A line without a value that follows only the opening has no earlier value to take, so
    // valueFrom stays empty.
    EXPECT_FALSE(readEffectBlock({"PLIX_START", "V0Min"}).lines[1].valueFrom.has_value());
}

// 4100 lines follow the opening, and only 4096 are read. Indices 1 to 4096 hold values 0 to 4095,
// so gravity ends at 4095 and index 4097 is the first Unread line.
TEST(EffectBlockReading, ReadsAtMost4096LinesAfterTheOpening) {
    std::vector<std::string> lines{"PLIX_START"};
    for (int i = 0; i < 4100; ++i) lines.push_back("Gravity " + std::to_string(i));
    const BlockReading r = readEffectBlock(lines);
    EXPECT_EQ(r.settings.gravity, 4095.0);
    EXPECT_EQ(r.lines[4097].kind, Kind::Unread);
}

// The text is read as the file "n.scene" with "." as its folder. Each note is returned in its
// formatted form, which begins "n.scene:<line>: note:".
std::vector<std::string> noteTexts(const std::string &sceneText) {
    std::vector<std::string> texts;
    for (const SceneNote &note : sceneNotes(readSceneText(sceneText, "n.scene", "."), "n.scene"))
        texts.push_back(note.formatted());
    return texts;
}

// This matches any substring, so a test can check one phrase of a long note.
bool hasNote(const std::vector<std::string> &notes, const std::string &part) {
    for (const std::string &note : notes)
        if (note.find(part) != std::string::npos) return true;
    return false;
}

// These are only joined to print in failure messages.
std::string joinedNotes(const std::vector<std::string> &notes) {
    std::string all;
    for (const std::string &note : notes) all += note + "\n";
    return all;
}

// Neither a 3000-point block with an ordinary V0Min nor 60 points with no block at all raises a
// note.
TEST(SceneNotes, AnOrdinarySceneHasNone) {
    EXPECT_TRUE(noteTexts("object A\n  points 3000\n  effect\n  | PLIX_START\n  | V0Min 3.000000\n  | PLIX_END\n")
                    .empty());
    EXPECT_TRUE(noteTexts("object A\n  points 60\n  effect\n").empty());
}

TEST(SceneNotes, DriftingEmissionSaysWhenItStops) {
    // 30 x 100 / 70: a period of 42 frames, births 6/7 frame later each
    // cycle; from frame 2057 no spark is shown.
    const auto notes = noteTexts("object A\n  points 100\n  effect\n  | PLIX_START\n  | Birth 70\n  | PLIX_END\n");
    ASSERT_EQ(notes.size(), 1u) << joinedNotes(notes);
    EXPECT_EQ(notes[0].rfind("n.scene:5: note: on object 'A': 30 x 100 points / Birth 70 = ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find("every 42 frames"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("none is in flight from about frame 2057"), std::string::npos) << notes[0];
    // Without recycling nothing is renewed, so nothing drifts.
    EXPECT_TRUE(noteTexts("object A\n  points 100\n  effect\n  | PLIX_START\n  | Birth 70\n  | ReCycle 0\n").empty());
}

// One point with no block sends its only spark at frame 0. Birth 0 gets its own note on its line,
// 5.
TEST(SceneNotes, BirthRatesWithoutAPeriod) {
    EXPECT_TRUE(hasNote(noteTexts("object A\n  points 1\n  effect\n"), "every spark is emitted at once, at frame 0"));
    EXPECT_TRUE(hasNote(noteTexts("object A\n  points 9\n  effect\n  | PLIX_START\n  | Birth 0\n"),
                        "n.scene:5: note: on object 'A': Birth 0: the effect emits no spark"));
}

TEST(SceneNotes, RateBelow30SaysSparksStartWithAHeadStart) {
    const auto notes = noteTexts("fps 25\nframes 0 149\nobject A\n  points 60\n  effect\n");
    ASSERT_EQ(notes.size(), 1u) << joinedNotes(notes);
    EXPECT_NE(notes[0].find("n.scene:1: note: the effect counts 30 frames per second"), std::string::npos);
    // The lead is F x (1/25 - 1/30) = F x 0.00667 s, so frame 149 gives 149 x 0.00667 = 0.993 s.
    EXPECT_NE(notes[0].find("(0.993 s at frame 149)"), std::string::npos) << notes[0];
    // Just below 30 the lead is small, not nothing.
    const auto ntsc = noteTexts("fps 29.97\nframes 0 299\nobject A\n  points 60\n  effect\n");
    ASSERT_EQ(ntsc.size(), 1u) << joinedNotes(ntsc);
    // 1/29.97 - 1/30 = 3.34e-05 s per frame, and 299 x 3.34e-05 = 0.00998 s.
    EXPECT_NE(ntsc[0].find("F x 3.34e-05 s when it appears (0.00998 s at frame 299)"), std::string::npos) << ntsc[0];
}

TEST(SceneNotes, LinesNotReadAreCountedInWords) {
    // Without an opening, V0Min 3 is the line that is not PLIX_START, and V0Max 4 is the line
    // after it.
    EXPECT_TRUE(hasNote(noteTexts("object A\n  points 60\n  effect\n  | V0Min 3\n  | V0Max 4\n"),
                        "is not PLIX_START, so the effect keeps its default settings and the line after it is not read"));
    // Both setting lines come after PLIX_END, so the note counts two unread lines.
    EXPECT_TRUE(hasNote(noteTexts("object A\n  points 60\n  effect\n  | PLIX_START\n  | PLIX_END\n  | V0Min 3\n"
                                  "  | V0Max 4\n"),
                        "this line and the line after it are not read"));
}

// Values a user would not mean: the effect stores them as they are, and the
// notes say what it then does.
TEST(SceneNotes, SettingsOutsideTheirRangesSayWhatTheEffectDoes) {
    const std::string head = "object A\n  points 100\n  effect\n  | PLIX_START\n";
    struct Case {
        const char *lines;
        const char *says;
    };
    for (const Case &c : {
             Case{"  | V0Min 3\n  | V0Max 1\n", "n.scene:6: note: on object 'A': V0Max 1 is below V0Min 3: the effect "
                                              "does not swap them; speeds still start at V0Min and go upward, to about 5"},
             Case{"  | V0Min -2\n", "V0Min -2 is below 0: sparks with a negative speed fly the opposite way"},
             Case{"  | SpreadMax 500\n", "the angles from +Y run from 1 to 500 degrees, outside 0 to 180"},
             Case{"  | SpreadMin 60\n  | SpreadMax 10\n",
                  "SpreadMax 10 is below SpreadMin 60: the effect does not swap them; the angles from +Y run from "
                  "-39 to 10 degrees"},
             Case{"  | AgeMin 20\n  | AgeMax 5\n", "every spark lives AgeMin, 20 frames"},
             Case{"  | AgeMin -5\n  | AgeMax -1\n", "a spark with a negative lifetime is never in flight, so no spark ever is"},
             Case{"  | Birth -5\n", "Birth -5 is below 0: the effect emits as at Birth 5, but in reverse point order"},
             Case{"  | Birth -5000\n", "every spark is emitted at once, at frame 0, and none again"},
         }) {
        // Each case must give exactly one note, which shows that the odd value raises no second
        // note beside it.
        const auto notes = noteTexts(head + c.lines);
        EXPECT_TRUE(hasNote(notes, c.says)) << c.lines << "\n" << joinedNotes(notes);
        EXPECT_EQ(notes.size(), 1u) << c.lines << "\n" << joinedNotes(notes);
    }
}

TEST(SceneNotes, NotesAfterAnEditNameTheEffectLine) {
    // The scene text has no PLIX_END. The edit below replaces the whole block.
    const Scene read = readSceneText("object A\n  points 100\n  effect\n  | PLIX_START\n  | Birth 60\n", "n.scene", ".");
    Scene edited = read;
    edited.objects[0].effects[0].lines = {"PLIX_START", "Birth 70", "PLIX_END"};
    const std::vector<SceneNote> notes = sceneNotesAfterEdits(read, edited, "n.scene");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].line, 3);
    // The note is worked out from the edited Birth 70, not from the Birth 60 that was read.
    EXPECT_NE(notes[0].text.find("/ Birth 70 = "), std::string::npos) << notes[0].text;
}

TEST(SceneNotes, RateAbove30WithALateStartShowsNoSpark) {
    // The scene runs at 60 fps and the effect starts at START_F 100, and the note says no spark is
    // ever shown.
    const auto notes = noteTexts("fps 60\nobject A\n  points 60\n  effect\n  | PLIX_START\n  | START_F 100\n");
    EXPECT_TRUE(hasNote(notes, "so no spark is ever in flight")) << joinedNotes(notes);
}

TEST(SceneWords, QuotedWordsReadBackUnchanged) {
    for (const std::string text : {"plain", "sp ace/ring.obj", "tab\there", "hash#mark", "quote\"inside",
                                   "back\\slash", "C:\\meshes\\", "", "\"leading", "trailing\\"}) {
        // Each text is quoted, then followed by two spaces and a comment. It must come back as
        // exactly one word after "mesh", so the quoting survives spaces, #, quotes, backslashes
        // and the empty string.
        const std::vector<std::string> words = splitWords("mesh " + sceneWord(text) + "  # comment");
        ASSERT_EQ(words.size(), 2u) << text;
        EXPECT_EQ(words[1], text);
    }
    EXPECT_EQ(sceneWord("plain"), "plain");
    EXPECT_EQ(sceneWord("sp ace"), "\"sp ace\"");
    // A quote inside a word that does not start with one stays part of that word.
    EXPECT_EQ(splitWords("mesh a\"b c"), (std::vector<std::string>{"mesh", "a\"b", "c"}));
    // Inside quotes, a backslash before an ordinary letter is kept as written, so Windows paths
    // read back whole.
    EXPECT_EQ(splitWords("mesh \"C:\\my meshes\\r.obj\""), (std::vector<std::string>{"mesh", "C:\\my meshes\\r.obj"}));
    // A quote that is never closed throws WordError, and so does text right after a closing quote.
    EXPECT_THROW(splitWords("mesh \"open"), WordError);
    EXPECT_THROW(splitWords("mesh \"a\"b"), WordError);
    // A line break cannot be quoted at all, so sceneWord refuses it.
    EXPECT_THROW(sceneWord("line\nbreak"), WordError);
}

TEST(PrintableText, EscapesWhatATerminalWouldObey) {
    EXPECT_EQ(printable("plain text"), "plain text");
    // ESC is written as \x1B with uppercase hex, and the visible text after it is kept.
    EXPECT_EQ(printable("\x1b[31mred"), "\\x1B[31mred");
    EXPECT_EQ(printable(std::string("zero\0byte", 9)), "zero\\x00byte");
    EXPECT_EQ(printable("caf\xC3\xA9"), "caf\xC3\xA9");        // UTF-8 kept
    // The literal is split so that the hex escape ends at 9B and does not take in the "2". The
    // two-byte form of a C1 control is escaped byte by byte, while ordinary UTF-8 is kept.
    EXPECT_EQ(printable("\xC2\x9B" "2J"), "\\xC2\\x9B2J");      // C1 control escaped
    // 0xFF and a lone lead byte are not valid UTF-8, so each is escaped.
    EXPECT_EQ(printable("\xFF\xC3"), "\\xFF\\xC3");             // not UTF-8
}

} // namespace
} // namespace plix::scene
