// The check-box state images (1 unchecked, 2 checked) a list or tree view
// makes for itself when asked for check boxes. The view owns them while
// they are its state images: setting another state list frees them, and so
// does the view going.
#pragma once

#include <commctrl.h>

namespace platform::commctrl {

class CheckBoxImages {
 public:
  CheckBoxImages() = default;
  ~CheckBoxImages() { Free(); }
  CheckBoxImages(const CheckBoxImages&) = delete;
  CheckBoxImages& operator=(const CheckBoxImages&) = delete;

  // The images, made on first use; null when they cannot be made.
  HIMAGELIST Get();
  bool Made() const { return m_list != nullptr; }
  bool IsOurs(HIMAGELIST list) const { return m_list && list == m_list; }
  // The view's state list goes from previous to next: ours are freed when
  // replaced. Returns the list to hand back as the previous one (null for
  // ours, which the caller never owned).
  HIMAGELIST Replace(HIMAGELIST previous, HIMAGELIST next);
  void Free();

  // The state-image bits of a check box flipped between unchecked and
  // checked (anything else becomes checked).
  static UINT Toggled(UINT state);

 private:
  HIMAGELIST m_list = nullptr;
};

}  // namespace platform::commctrl
