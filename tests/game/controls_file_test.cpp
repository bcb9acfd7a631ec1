// "controls.ini": the default text, the scheme tables read from it, and hand edits.
#include "default_controls.h"
#include "game/controls_file.h"

#include <gtest/gtest.h>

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


TEST_F(ControlsFile, AFirstRunWritesTheDefaultTextAndReadsFourSchemes) {
    controls_file_read();
    const std::string text = read("controls.ini");
    EXPECT_EQ(text, default_controls_text);
    EXPECT_EQ(text.size(), 726u);
    EXPECT_EQ(schemes, 4);
    EXPECT_EQ(scheme_name,
              (std::vector<std::string>{"Default", "Keyboard", "Gamepad 1", "Gamepad 2"}));
    EXPECT_EQ(button(0, dp_button_left), "Left|-gamepad1x");
    EXPECT_EQ(button(1, dp_button_jump), "Z|Y|W|Up");
    EXPECT_EQ(button(3, dp_button_back), "gamepad2b8");
    // Only scheme 0 binds Chat; the others keep the control's own default.
    EXPECT_EQ(button(0, dp_button_chat), "T");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(button(i, dp_button_chat), "(default)");
    // Every default expression parses: nothing was reported.
    EXPECT_FALSE(saw("controls.ini"));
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
