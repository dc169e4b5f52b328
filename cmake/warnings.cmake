# The compiler's warnings for every build of the game: -Wall -Wextra, and
# -Werror while TENNIS_WERROR is on. A developer's build, the test suite, CI
# and every script keep it on, so a new warning stops the work that brought
# it; a packager building with another compiler, whose new warnings are no
# fault of the code, may turn it off (-DTENNIS_WERROR=OFF).
option(TENNIS_WERROR "Treat the compiler's warnings as errors" ON)
set(TENNIS_WARNINGS -Wall -Wextra)
if(TENNIS_WERROR)
  list(APPEND TENNIS_WARNINGS -Werror)
endif()
