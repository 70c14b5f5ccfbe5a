#pragma once
// Key codes and shift masks as the program sees them: the Windows virtual-key numbers, which the
// backends translate their keys to. Letters and digits are their upper-case ASCII codes ('A', '7').
namespace pv::vk {

inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Alt = 18;
inline constexpr int Pause = 19;
inline constexpr int CapsLock = 20;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int PrintScreen = 44;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Apps = 93;
inline constexpr int Numpad0 = 96;
inline constexpr int Numpad1 = 97;
inline constexpr int NumpadMultiply = 106;
inline constexpr int NumpadAdd = 107;
inline constexpr int NumpadSubtract = 109;
inline constexpr int NumpadDecimal = 110;
inline constexpr int NumpadDivide = 111;
inline constexpr int F1 = 112;
inline constexpr int F4 = 115;
inline constexpr int NumLock = 144;
inline constexpr int ScrollLock = 145;
inline constexpr int Semicolon = 186;
inline constexpr int Equals = 187;
inline constexpr int Comma = 188;
inline constexpr int Minus = 189;
inline constexpr int Period = 190;
inline constexpr int Slash = 191;
inline constexpr int Backquote = 192;
inline constexpr int LeftBracket = 219;
inline constexpr int Backslash = 220;
inline constexpr int RightBracket = 221;
inline constexpr int Quote = 222;

// The Shift argument of key and mouse events.
inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;

} // namespace pv::vk
