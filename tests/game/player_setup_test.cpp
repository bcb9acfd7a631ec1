// The character set-up of a match's Players, and how a Player is drawn.
#include "game/sprite_ids.h"
#include "players_fixture.h"

namespace playertest {
namespace {

class SetUpCharacters : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        enter();
        for (int c = 0; c <= 12; ++c) uc().gotchar.set(c, 1);
        dp_skin.clear();
    }
    // A Player of the slot created as the match's placement makes them, showing `skin`.
    Player* placed(int slot, double skin, double choice) {
        Player* p = player(40 + 30 * slot, floor_y, slot);
        p->scrPlayerSetSkin(skin);
        dp_skin.set(slot, choice);
        return p;
    }
};

TEST_F(SetUpCharacters, ChosenCharactersCostNoDraw) {
    Player* a = placed(0, 1, 3);
    Player* b = placed(1, 1, 7);
    const std::uint64_t before = rt::random_draw_count();
    a->setup_character();
    b->setup_character();
    EXPECT_EQ(rt::random_draw_count(), before);
    EXPECT_EQ(a->skin, 3);
    EXPECT_EQ(b->skin, 7);
    EXPECT_EQ(b->sprite_index, 36);
    EXPECT_EQ(uc().skin, 7);
}

TEST_F(SetUpCharacters, AChoiceSetsUpAPlayerWearingItAgain) {
    Player* one = placed(1, 2, 5);
    Player* two = placed(2, 5, -1);  // no choice, and shows 5 since its creation
    const std::uint64_t before = rt::random_draw_count();
    one->setup_character();  // runs two's set-up inside, which sees 5 taken already
    EXPECT_EQ(rt::random_draw_count() - before, 1u);
    EXPECT_EQ(one->skin, 5);
    EXPECT_NE(two->skin, 5);
    two->setup_character();  // its own alarm: excludes one's current 5 again
    EXPECT_EQ(rt::random_draw_count() - before, 2u);
    EXPECT_NE(two->skin, 5);
}

TEST_F(SetUpCharacters, PlayersWithoutChoicesAllDiffer) {
    for (int players : {2, 4, 7}) {
        // Seven: more than the placement makes, as the older local set-up could.
        SetUp();
        std::vector<Player*> ps;
        for (int s = 0; s < players; ++s) ps.push_back(placed(s, 1, -1));
        for (Player* p : ps) p->alarm[7] = 1;
        const std::uint64_t before = rt::random_draw_count();
        step();
        EXPECT_EQ(rt::random_draw_count() - before, static_cast<std::uint64_t>(players));
        for (std::size_t i = 0; i < ps.size(); ++i) {
            EXPECT_TRUE(character_valid(ps[i]->skin));
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ps[i]->skin, ps[j]->skin) << players;
        }
        TearDown();
    }
}

TEST_F(SetUpCharacters, NothingButACharacterCountsAsAChoice) {
    // An entry never written reads 0; a bad announced value is no character either.
    Player* a = placed(0, 1, 0);
    Player* b = placed(1, 1, 99);
    dp_skin.clear();
    dp_skin.set(1, 99);
    a->setup_character();
    b->setup_character();
    EXPECT_TRUE(character_valid(a->skin));
    EXPECT_TRUE(character_valid(b->skin));
    EXPECT_NE(a->skin, b->skin);
}

// Drawing: the framebuffer shows what a Player's Draw put there.
class PlayerDrawing : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        rt::renderer_set_rasterize(true);
        enter();
    }
    // A Player standing at (100, 152), facing right, once its creation's smoke has gone.
    Player* standing(double wep) {
        Player* p = player(100, floor_y, 0, wep);
        step(40);
        return p;
    }
    static std::uint32_t pixel(int x, int y) {
        return rt::framebuffer_pixels()[y * rt::framebuffer_width() + x];
    }
    static std::vector<std::uint32_t> area(int x0, int y0, int x1, int y1) {
        std::vector<std::uint32_t> px;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) px.push_back(pixel(x, y));
        }
        return px;
    }
    static std::uint32_t rgb(std::uint32_t hex) {
        return 0xFF000000u | ((hex & 0xFF) << 16) | (hex & 0xFF00) | ((hex >> 16) & 0xFF);
    }
};

TEST_F(PlayerDrawing, TheKatanaMarkHasItsOwnPictureBehindTheFigure) {
    Player* p = standing(9);
    // Left of the head, where the figure leaves the background.
    EXPECT_EQ(pixel(95, 148), rgb(0x000000));
    make_marker(obj_KatanaMode);
    step();
    EXPECT_EQ(p->wep, 5);
    EXPECT_EQ(pixel(95, 148), rgb(0x8a1f2a));  // the red sun's rim
    EXPECT_NE(spr_katana_mark, spr_gun_disc);
    EXPECT_EQ(p->wepspr[9], spr_gun_disc);
}

TEST_F(PlayerDrawing, DualPistolsShowTwoGunsMirroredAndTheTankBehind) {
    Player* p = standing(1);
    const auto behind = area(88, 150, 97, 158);
    const auto front = area(103, 150, 112, 158);
    p->wep = 11;
    step();
    EXPECT_EQ(area(103, 150, 112, 158), front);
    EXPECT_NE(area(88, 150, 97, 158), behind);
    // The flamethrower's tank sits on the back, behind the figure.
    p->wep = 0;
    step();
    const auto back = area(92, 144, 97, 152);
    p->wep = 8;
    step();
    EXPECT_NE(area(92, 144, 97, 152), back);
}

TEST_F(PlayerDrawing, TheGunShowsTheWholePartOfItsFrame) {
    Player* p = standing(5);
    auto shot = [&](double gunimg) {
        p->gunimg = gunimg + 0.5;  // the step lowers it by 0.5 before the Draw
        step();
        return area(88, 136, 112, 160);
    };
    const auto nine = shot(9);
    const auto eight = shot(8);
    EXPECT_EQ(shot(8.5), eight);
    EXPECT_NE(nine, eight);
    EXPECT_EQ(shot(0.5), shot(0));
    EXPECT_NE(shot(0), eight);
}

}  // namespace
}  // namespace playertest
