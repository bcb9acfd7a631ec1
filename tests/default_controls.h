// The control schemes a first run writes to controls.ini, byte for byte: what the game's own
// tests and the whole-program test compare the written file with.
#pragma once

constexpr const char* default_controls_text =
    "[0]\r\nname=Default\r\nleft=Left|-gamepad1x\r\nright=Right|+gamepad1x\r\nup=Up|-gamepad1y\r\n"
    "down=Down|+gamepad1y\r\njump=Z|Y|W|Up|gamepad1b1\r\nshoot=X|gamepad1b3\r\n"
    "restart=Enter|Z|gamepad1b1\r\nconfirm=Enter|gamepad1b1\r\nback=Escape|gamepad1b8\r\nchat=T\r\n"
    "[1]\r\nname=Keyboard\r\nleft=Left\r\nright=Right\r\nup=Up\r\ndown=Down\r\njump=Z|Y|W|Up\r\n"
    "shoot=X\r\nrestart=Enter|Z\r\nconfirm=Enter\r\nback=Escape\r\n"
    "[2]\r\nname=Gamepad 1\r\nleft=-gamepad1x\r\nright=+gamepad1x\r\nup=-gamepad1y\r\n"
    "down=+gamepad1y\r\njump=gamepad1b1\r\nshoot=gamepad1b3\r\nrestart=gamepad1b1\r\n"
    "confirm=gamepad1b1\r\nback=gamepad1b8\r\n"
    "[3]\r\nname=Gamepad 2\r\nleft=-gamepad2x\r\nright=+gamepad2x\r\nup=-gamepad2y\r\n"
    "down=+gamepad2y\r\njump=gamepad2b1\r\nshoot=gamepad2b3\r\nrestart=gamepad2b1\r\n"
    "confirm=gamepad2b1\r\nback=gamepad2b8\r\n"
    "[4]\r\nname=Keyboard 2\r\nleft=J\r\nright=L\r\nup=I\r\ndown=K\r\njump=U|I\r\nshoot=O\r\n"
    "restart=Enter|U\r\nconfirm=Enter\r\nback=Escape";
