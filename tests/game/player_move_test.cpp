// How a Player moves: walking, the jump and its cut, the grace steps after a ledge, landing,
// and the rules its step applies after moving.
#include "game/effects.h"
#include "lockstep/setup.h"
#include "players_fixture.h"

namespace playertest {
namespace {

constexpr int L = dp_button_left, R = dp_button_right, J = dp_button_jump;

class PlayerMovement : public PlayerWorld {
  protected:
    // n steps, with the Player's y after each.
    std::vector<double> heights(Player* p, int n) {
        std::vector<double> ys;
        for (int i = 0; i < n; ++i) {
            step();
            ys.push_back(p->y);
        }
        return ys;
    }
};

TEST_F(PlayerMovement, UncutJumpRises38AndAQuarterIn17Steps) {
    enter();
    Player* p = player(100, floor_y);
    step();  // standing
    ASSERT_EQ(p->y, floor_y);
    ASSERT_EQ(p->gravity, 0);
    hold({J});
    const std::vector<double> ys = heights(p, 40);
    EXPECT_DOUBLE_EQ(floor_y - ys[0], 4.25);  // gravity is added before the move
    EXPECT_DOUBLE_EQ(floor_y - ys[16], 38.25);
    EXPECT_DOUBLE_EQ(ys[15], ys[16] + 0.25);  // the top is reached in the 17th step
    EXPECT_EQ(ys[17], ys[16]);                // the 18th has no speed left
    EXPECT_GT(ys[18], ys[17]);
    // Holding Jump on landing does not jump again.
    EXPECT_EQ(ys.back(), floor_y);
    EXPECT_EQ(p->can_jump, 1);
    EXPECT_EQ(p->vspeed, 0);
    EXPECT_EQ(p->sprite_index, static_cast<int>(p->myidle));
}

TEST_F(PlayerMovement, TappedJumpRises12AndAQuarterIn9Steps) {
    enter();
    Player* p = player(100, floor_y);
    step();
    hold({J});
    step();
    release({J});  // let go in the frame after the press: the rise is cut in half
    std::vector<double> ys = {p->y};
    for (double y : heights(p, 30)) ys.push_back(y);
    EXPECT_DOUBLE_EQ(floor_y - ys[8], 12.25);
    EXPECT_GT(ys[9], ys[8]);
    EXPECT_LT(ys[8], ys[7]);
    EXPECT_EQ(ys.back(), floor_y);
}

TEST_F(PlayerMovement, GraceJumpInTheFifthFallingStepNotTheSixth) {
    // A ledge at x 0..95 (cells 0..5) with the floor far below.
    std::vector<std::string> grid = standard_grid();
    grid[10] = "######..............";
    grid[14] = "####################";
    for (int falling : {1, 5, 6}) {
        SetUp();
        enter(grid);
        Player* p = player(90, floor_y);
        hold({R});
        int walked = 0;
        // Walk until the step after which nothing holds it up.
        while (p->gravity == 0 && walked < 20) {
            step();
            ++walked;
        }
        ASSERT_LT(walked, 20);
        release_all();
        step(falling - 1);
        EXPECT_EQ(p->ground_t, falling - 1);
        hold({J});
        step();
        EXPECT_EQ(p->ground_t, falling);
        if (falling <= 5) {
            EXPECT_EQ(p->can_jump, 0) << "falling step " << falling;
            EXPECT_DOUBLE_EQ(p->vspeed, -4.25) << "falling step " << falling;
        } else {
            EXPECT_EQ(p->can_jump, 1) << "falling step " << falling;
            EXPECT_GT(p->vspeed, 0) << "falling step " << falling;
        }
        TearDown();
    }
}

TEST_F(PlayerMovement, NoSecondJumpInTheAir) {
    enter();
    Player* p = player(100, floor_y);
    step();
    hold({J});
    step(3);
    release({J});
    step();
    hold({J});
    step();  // pressed again while rising
    EXPECT_EQ(p->can_jump, 0);
    EXPECT_GT(p->vspeed, -4);  // no new jump speed
}

TEST_F(PlayerMovement, WalkingMovesTwoPixelsAndFaces) {
    enter();
    Player* p = player(100, floor_y);
    step();
    hold({L});
    step(3);
    EXPECT_EQ(p->x, 94);
    EXPECT_EQ(p->right, -1);
    EXPECT_EQ(p->sprite_index, static_cast<int>(p->mywalk));
    // Both held: both moves are tried, left first, and it ends facing right where it was.
    hold({R});
    step();
    EXPECT_EQ(p->x, 94);
    EXPECT_EQ(p->right, 1);
    EXPECT_EQ(p->sprite_index, static_cast<int>(p->mywalk));
    // Left let go while Right stays down: the idle sprite for that one step, then walking.
    release({L});
    step();
    EXPECT_EQ(p->x, 96);
    EXPECT_EQ(p->sprite_index, static_cast<int>(p->myidle));
    step();
    EXPECT_EQ(p->sprite_index, static_cast<int>(p->mywalk));
}

TEST_F(PlayerMovement, AMoveIntoAWallIsRefusedWhole) {
    enter();
    // The left wall's cell ends at x 15; the mask reaches 3 pixels left of x.
    Player* p = player(19, floor_y);
    p->right = 1;
    step();
    hold({L});
    step();
    EXPECT_EQ(p->x, 19);
    EXPECT_EQ(p->right, 1);  // neither the facing nor the sprite change
    EXPECT_EQ(p->sprite_index, static_cast<int>(p->myidle));
}

TEST_F(PlayerMovement, LandingUndoesTheWalkOfItsStep) {
    enter();
    Player* p = player(100, floor_y - 20);
    // Fall until the next step lands.
    while (p->place_free(p->x, p->y + 1 + p->vspeed + p->gravity)) step();
    hold({R});
    const double start_x = p->x;
    step();  // lands: put back to the start of the step, then moved down onto the wall
    EXPECT_EQ(p->x, start_x);
    EXPECT_EQ(p->y, floor_y);
    EXPECT_EQ(p->vspeed, 0);
    step();
    EXPECT_EQ(p->x, start_x + 2);
}

TEST_F(PlayerMovement, PressJustBeforeTouchingDownAlreadyJumps) {
    enter();
    Player* p = player(100, floor_y - 30);
    p->can_jump = 0;  // came from a jump
    // Fall until the floor is less than vspeed + 1 below.
    while (p->place_free(p->x, p->y + 1 + p->vspeed)) step();
    ASSERT_GT(p->vspeed, 0);
    ASSERT_LT(p->y, floor_y);
    hold({J});
    step();
    EXPECT_EQ(p->can_jump, 0);
    EXPECT_DOUBLE_EQ(p->vspeed, -4.25);
}

TEST_F(PlayerMovement, HittingACeilingStopsTheRiseWithoutGivingTheJumpBack) {
    std::vector<std::string> grid = standard_grid();
    grid[7] = "#...########.......#";  // a ceiling over x 64..191, its bottom 18 px above the head
    enter(grid);
    Player* p = player(100, floor_y);
    step();
    hold({J});
    bool touched = false;
    for (int i = 0; i < 8; ++i) {
        step();
        ASSERT_GE(p->bbox_top(), 128);  // the ceiling's bottom row is 127
        touched = touched || p->bbox_top() == 128;
    }
    EXPECT_TRUE(touched);
    EXPECT_EQ(p->can_jump, 0);
    EXPECT_GT(p->vspeed, 0);  // falling again
}

TEST_F(PlayerMovement, AOneWayPlatformHoldsPlayersLikeAFloor) {
    std::vector<std::string> grid = standard_grid();
    grid[10] = "#########..#########";
    enter(grid, {{"OneWayPlatform", 144, 160, ""}, {"OneWayPlatform", 154, 160, ""}, {"OneWayPlatform", 164, 160, ""}});
    Player* p = player(152, floor_y - 30);
    step(30);
    EXPECT_EQ(p->vspeed, 0);
    EXPECT_EQ(p->bbox_bottom(), 159);
}

TEST_F(PlayerMovement, ShotgunCooldownEndsWithAShell) {
    enter();
    Player* p = player(100, floor_y, 0, 3);
    hold({dp_button_shoot});
    step();
    release_all();
    step(24);
    EXPECT_EQ(p->can_shoot, 0);
    EXPECT_EQ(count<Shell>(), 0);
    step();
    EXPECT_EQ(p->can_shoot, 1);
    EXPECT_EQ(count<Shell>(), 1);
    p->wep = 1;
    p->alarm[0] = 1;  // as a crate pick-up sets it
    step();
    EXPECT_EQ(count<Shell>(), 1);
}

TEST_F(PlayerMovement, StepRules) {
    enter();
    Player* a = player(60, floor_y, 0);
    Player* b = player(200, floor_y, 2);
    // Only slot 0 counts the sound limit down.
    bulhit = 5;
    step();
    EXPECT_EQ(bulhit, 4);
    a->instance_destroy();
    step(3);
    EXPECT_EQ(bulhit, 4);
    // The katana rule: weapon 5 at the end of every step while the marker exists.
    make_marker(obj_KatanaMode);
    b->wep = 9;
    step();
    EXPECT_EQ(b->wep, 5);
    // The recoil frame and the safe-disc count run down.
    b->gunimg = 1;
    b->safediscs = 1.5;
    step();
    EXPECT_EQ(b->gunimg, 0.5);
    EXPECT_EQ(b->safediscs, 0.5);
    step(2);
    EXPECT_EQ(b->gunimg, 0);
    EXPECT_EQ(b->safediscs, 0.5);  // lowered only while above 0.5
}

TEST_F(PlayerMovement, ShieldRestoresHealthFor25StepsThenHealthCounts) {
    enter();
    Player* p = rt::create<Player>(100, floor_y);
    ASSERT_EQ(p->shield, 25);
    const int id = p->id();
    for (int i = 1; i <= 25; ++i) {
        p->my_health = -3;
        step();
        ASSERT_EQ(p->my_health, 4) << i;
    }
    EXPECT_EQ(p->shield, 0);
    p->my_health = 0;
    step();  // the 26th Step event
    EXPECT_FALSE(rt::instance_exists(id));
}

}  // namespace
}  // namespace playertest
