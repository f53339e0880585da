// The hit-box choice kept in options.ini (see player_options.h): the file's
// other settings are written back as they were read.
#include "player_options.h"

#include "options.h"

bool PlayerOptionHitBox()
{
    Options options;
    OptionsRead(kOptionsIniName, &options);
    return options.hitBox != 0;
}

void PlayerOptionSetHitBox(bool on)
{
    // A damaged file already means every default: writing the defaults back
    // with the choice loses nothing.
    Options options;
    OptionsRead(kOptionsIniName, &options);
    options.hitBox = on ? 1 : 0;
    OptionsWrite(kOptionsIniName, options);
}
