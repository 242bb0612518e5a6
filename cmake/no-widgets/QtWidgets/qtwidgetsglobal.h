// Found before Qt's own header of the same name by the targets without widgets (qvx_without_widgets in
// QvxHelpers.cmake): every Qt widget header includes it, so such a unit stops here.
#error "A unit without widgets includes a Qt widget header; widgets belong to the frames (the _ui targets)"
