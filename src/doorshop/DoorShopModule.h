#pragma once

// The door shop's message types, answered through the overlay dialog.
enum TDoorShopMsgType : int {
  msgDoorShopOperation = 16,    // start or end of an operation; saving the comments
  msgDoorShopShippingTags = 18, // print shipping tags
};

// The shell's slot for the door-shop screen. No screen of the program fills it; a shell that hosts
// the door shop does.
inline constexpr char DoorShopFrameSlot[] = "FDoorShopFrame";

class TDoorShopFrame;

// The door-shop screen the running shell hosts; null while none does.
TDoorShopFrame *DoorShopFrame();

// The door shop in the shell: the answers of its message types go to the hosted screen, and are
// dropped without one.
void RegisterDoorShopModule();
