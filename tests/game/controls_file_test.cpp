// "controls.ini": the default text, the scheme tables read from it, and hand edits.
#include "default_controls.h"
#include "game/controls_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "game_fixture.h"
#include "input/globals.h"
#include "input/scheme.h"
#include "lockstep/setup.h"

namespace {

using gametest::GameWorld;

class ControlsFile : public GameWorld {
  protected:
    // The library's controls, as the host object defines them, without a world.
    void SetUp() override {
        GameWorld::SetUp();
        dp_setup();
    }
    static std::string button(int i, int id) {
        return dp_scheme_get_button(::scheme.at(i), id).value_or("(default)");
    }
};


TEST_F(ControlsFile, AFirstRunWritesTheDefaultTextAndReadsFiveSchemes) {
    controls_file_read();
    const std::string text = read("controls.ini");
    EXPECT_EQ(text, default_controls_text);
    EXPECT_EQ(schemes, 5);
    EXPECT_EQ(scheme_name, (std::vector<std::string>{"Default", "Keyboard", "Gamepad 1",
                                                     "Gamepad 2", "Keyboard 2"}));
    EXPECT_EQ(button(0, dp_button_left), "Left|-gamepad1x");
    EXPECT_EQ(button(1, dp_button_jump), "Z|Y|W|Up");
    EXPECT_EQ(button(3, dp_button_back), "gamepad2b8");
    EXPECT_EQ(button(4, dp_button_shoot), "O");
    // Only scheme 0 binds Chat; the others keep the control's own default.
    EXPECT_EQ(button(0, dp_button_chat), "T");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(button(i, dp_button_chat), "(default)");
    // Every default expression parses: nothing was reported.
    EXPECT_FALSE(saw("controls.ini"));
}

// Two players on one keyboard: every play control of the second keyboard scheme is bound (so
// none falls back to the control's own default, the arrows), and none of its keys moves,
// jumps or shoots for a player on either of the other keyboard schemes. The menu keys (Enter,
// Escape) are shared on purpose.
TEST_F(ControlsFile, TheSecondKeyboardSchemeSharesNoPlayKeyWithTheOthers) {
    controls_file_read();
    const auto keys = [](const std::string& binding) {
        std::set<std::string> out;
        std::string word;
        for (char c : binding + "|") {
            if (c == '|') {
                if (!word.empty()) out.insert(word);
                word.clear();
            } else {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return out;
    };
    const int play[] = {dp_button_left, dp_button_right, dp_button_up, dp_button_down,
                        dp_button_jump, dp_button_shoot};
    std::set<std::string> second;
    for (int id : play) {
        ASSERT_NE(button(4, id), "(default)") << id;
        for (const std::string& k : keys(button(4, id))) second.insert(k);
    }
    EXPECT_EQ(second, (std::set<std::string>{"i", "j", "k", "l", "o", "u"}));
    for (int s : {0, 1}) {
        for (int id : play) {
            for (const std::string& k : keys(button(s, id))) {
                EXPECT_EQ(second.count(k), 0u) << "scheme " << s << " binds " << k;
            }
        }
    }
}

TEST_F(ControlsFile, AnExistingFileIsNeverRewritten) {
    write("controls.ini", "[0]\r\nname=Mine\r\nshoot=C\r\n");
    controls_file_read();
    EXPECT_EQ(read("controls.ini"), "[0]\r\nname=Mine\r\nshoot=C\r\n");
    EXPECT_EQ(schemes, 1);
    EXPECT_EQ(scheme_name.at(0), "Mine");
    EXPECT_EQ(button(0, dp_button_shoot), "C");
    EXPECT_EQ(button(0, dp_button_left), "(default)");
}

TEST_F(ControlsFile, HandEditedFiles) {
    const struct {
        std::string text;
        double schemes;
        std::vector<std::string> names;
        std::string shoot0;  // scheme 0's Shoot binding
        bool complains;
    } cases[] = {
        {"", 1, {"Default"}, "(default)", true},
        {"[1]\r\nname=One\r\n", 1, {"Default"}, "(default)", true},
        // Keys are matched exactly, in lower case.
        {"[0]\r\nShoot=C\r\n", 1, {"Scheme 0"}, "(default)", false},
        // A gap ends the table.
        {"[0]\r\n[1]\r\n[3]\r\n", 2, {"Scheme 0", "Scheme 1"}, "(default)", false},
        // An empty text overrides the default with nothing.
        {"[0]\r\nshoot=\r\n", 1, {"Scheme 0"}, "", false},
        // However long the bad text, the line that says so stays short.
        {"[0]\r\nshoot=" + std::string(5000, '(') + "X\r\n", 1, {"Scheme 0"}, "(default)", true},
        {"[0]\r\nshoot=" + std::string(5000, 'q') + "\r\n", 1, {"Scheme 0"}, "(default)", true},
        // An expression that does not parse keeps the default, with a trace line.
        {"[0]\r\nname=Bad\r\nshoot=X|(\r\nleft=Left\r\n", 1, {"Bad"}, "(default)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write("controls.ini", c.text);
        lines.clear();
        controls_file_read();
        EXPECT_EQ(schemes, c.schemes);
        EXPECT_EQ(scheme_name, c.names);
        EXPECT_EQ(button(0, dp_button_shoot), c.shoot0);
        EXPECT_EQ(saw("controls.ini"), c.complains);
        for (const std::string& l : lines) EXPECT_LT(l.size(), 400u);
    }
    EXPECT_EQ(button(0, dp_button_left), "Left");
}

TEST_F(ControlsFile, NamesAndTheLimitOf128Schemes) {
    std::string text;
    for (int i = 0; i < 130; ++i) {
        text += "[" + std::to_string(i) + "]\r\n";
        if (i != 5) text += "name=S" + std::to_string(i) + "\r\n";
    }
    write("controls.ini", text);
    controls_file_read();
    EXPECT_EQ(schemes, 128);
    EXPECT_EQ(scheme_name.size(), 128u);
    EXPECT_EQ(scheme_name.at(5), "Scheme 5");
    EXPECT_EQ(scheme_name.at(127), "S127");
}

}  // namespace
