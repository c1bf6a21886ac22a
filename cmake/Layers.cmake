# The libraries of the game and the arrows between them, in one place.
#
# fb_layer(NAME FOLDER USES ...) builds the static library fb_NAME from the sources under FOLDER
# (less those of a library inside it) and links it to the libraries it USES; it may include their
# headers and those of everything they use in turn, and no others. A library names only libraries
# declared above it, so every arrow points down and no circle can be written here. The build checks
# each #include of the sources against this table (cmake/CheckLayers.cmake) and stops at one that
# climbs, naming the file, the include and what its library may use.
#
# From the bottom: platform, the engine layer, knows nothing of football; the game's folders use
# it; scenes wire the game's components into scenes; app starts the engine.

fb_layer(platform platform)
fb_layer(harness  platform/harness USES platform)  # the headless harness of the tests and benchmarks
fb_layer(names    names)                           # scene names, tags, settings keys: headers only


fb_layer(services services USES platform names)       # store and links, rating, sharing, the sound players
fb_layer(ads      ads      USES services)
fb_layer(pieces   pieces   USES platform names)       # the discs, the ball, formations and the match state they read
fb_layer(ai       ai       USES pieces)
fb_layer(match    match    USES ai ads)
fb_layer(penalty  penalty  USES match)
fb_layer(shop     shop     USES pieces services)
fb_layer(menus    menus    USES ads pieces)
fb_layer(online   online   USES match)          # play across machines: the lockstep messages and the match over them

fb_layer(scenes   scenes   USES menus shop penalty online)
fb_layer(app      app      USES scenes)
