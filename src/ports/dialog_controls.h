#pragma once
// The controls of the dialog that the core sets. Called on the interface thread only.
namespace ombrix {

class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual void EnableUpdateButton(bool enabled) = 0;
  virtual void HideDoneLabel() = 0;
};

}  // namespace ombrix
