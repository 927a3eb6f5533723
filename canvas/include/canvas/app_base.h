// The application base the canvas library serves: the last one handed to
// any canvas node (the library-wide current base). Menu commands ask it for
// their texts, images and states.
#ifndef CANVAS_APP_BASE_H_
#define CANVAS_APP_BASE_H_

namespace main_ns {
class T_Base;
}  // namespace main_ns

namespace canvas_ns {

main_ns::T_Base* CurrentApplicationBase();
void SetCurrentApplicationBase(main_ns::T_Base* base);

// The base the application keeps at its fixed path in the data tree, read
// now; null when there is none.
main_ns::T_Base* ApplicationBaseAtFixedPath();

}  // namespace canvas_ns

#endif  // CANVAS_APP_BASE_H_
