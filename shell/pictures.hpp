// The pictures start-up reads, by their paths in the data folder: the whole
// screens and the ball, the score words and the games' digits. Start-up
// loads them; the command lines refuse to write over any of them.
#pragma once

constexpr const char* SCREEN_PICTURES[] = {"splash.png", "map.png", "background.png", "ball.png",
                                           "ball_alpha.png"};
constexpr const char* SCORE_PICTURES[] = {"board/00.png", "board/15.png", "board/30.png", "board/40.png",
                                          "board/a.png"};
constexpr const char* DIGIT_PICTURES[] = {"board/0.png", "board/1.png", "board/2.png", "board/3.png",
                                          "board/4.png", "board/5.png", "board/6.png", "board/7.png",
                                          "board/8.png", "board/9.png"};
