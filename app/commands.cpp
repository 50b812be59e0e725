// The commands of qifeng, in the order its usage lists them.
#include "app/commands.h"

namespace app {

// Fields are matched by position: name, summary, the function that runs the command and the one
// that returns its help.
const Command kCommands[] = {
    {"effects", "list the transition effects, number and name", CmdEffects, EffectsHelp},
    {"frame", "one frame of a transition as a picture", CmdFrame, FrameHelp},
    {"transition", "every frame of a transition, as pictures or raw BGRA", CmdTransition,
     TransitionHelp},
    {"render", "film the slideshow of a folder or a show file into a video", CmdRender, RenderHelp},
    {"show", "write the show file of a folder, to edit and render", CmdShow, ShowHelp},
    {"gallery", "a web page with a picture of every effect at 25, 50 and 75 %", CmdGallery,
     GalleryHelp},
    {"encode", "raw BGRA frames into a video: AVI, MP4, WebM or GIF", CmdEncode, EncodeHelp},
    {"gui", "open the main window (runs qifeng-gui)", CmdGui, GuiHelp},
};
// Counted here because the header declares kCommands without a size, so sizeof cannot be applied
// to it elsewhere. A new row is counted automatically.
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

}  // namespace app
