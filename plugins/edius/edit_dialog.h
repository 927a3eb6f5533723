// CCtsDlg: an effect's edit. It holds the support library's edit session
// linked to the effect's instance, a hidden message-only window on the
// thread that opened the edit, and the host services the edit talks to.
// StartEdit posts WM_Prv_Edit to the window; its handler runs the library's
// modal dialog there and then tells the host that the edit has ended.
#ifndef EDIUS_EDIT_DIALOG_H
#define EDIUS_EDIT_DIALOG_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/comref.h"
#include "edius/edius_interfaces.h"
#include "plugin_state.h"
#include "qllib/ql_records.h"

namespace edius_ns {

class CCtsSample;

enum : UINT {
  WM_Prv_Quit = WM_USER + 1,
  WM_Prv_Edit = WM_USER + 2,
  WM_Prv_SetCurrentFrame = WM_USER + 3,
  WM_Prv_PrjModified = WM_USER + 4,
};

constexpr wchar_t kMsgServiceClass[] = L"korval.mirelanta.msg-service";
// The host events the edit listens to.
constexpr uint32_t kHostEventMask = 0xE00;

class T_EditServiceJob {
 public:
  virtual void EditJob() = 0;

 protected:
  ~T_EditServiceJob() = default;
};

// The handlers of the message window, in the order of the messages.
class T_MsgServiceJob {
 public:
  virtual void OnQuit() = 0;
  virtual void OnEdit() = 0;
  virtual void OnSetCurrentFrame(LPARAM frame) = 0;
  virtual void OnPrjModified() = 0;

 protected:
  ~T_MsgServiceJob() = default;
};

// A hidden message-only window whose private messages run the job's
// handlers. Its class is registered with the first window and unregistered
// with the last one, so that several edits may be open at once.
class MessageServiceWindow {
 public:
  MessageServiceWindow(HINSTANCE module, T_MsgServiceJob* job) : module_(module), job_(job) {}
  ~MessageServiceWindow();
  MessageServiceWindow(const MessageServiceWindow&) = delete;
  MessageServiceWindow& operator=(const MessageServiceWindow&) = delete;

  // Registers the class when needed and makes the window; false on failure.
  bool Create();
  HWND window() const { return window_; }
  T_MsgServiceJob* job() const { return job_; }

 private:
  HINSTANCE module_;
  ATOM atom_ = 0;
  HWND window_ = nullptr;
  T_MsgServiceJob* job_;
};

class CCtsDlg final : public T_EditServiceJob, public T_MsgServiceJob {
 public:
  // Makes the dialog object of the effect (the edit-running flag is set);
  // null without memory. A made object may lack parts: see complete().
  static CCtsDlg* Make(CCtsSample* effect) REQUIRES(gPluginLock);
  // Unregisters from the host, frees the session, destroys the window and
  // clears the edit-running flag.
  ~CCtsDlg() REQUIRES(gPluginLock);
  CCtsDlg(const CCtsDlg&) = delete;
  CCtsDlg& operator=(const CCtsDlg&) = delete;

  // The session, the window and the notification service are there.
  bool complete() const;
  void set_parent(HWND parent) { parent_ = parent; }
  bool started() const { return started_ != 0; }
  HWND window() const { return window_ ? window_->window() : nullptr; }

  // Posts WM_Prv_Edit once (with a nonzero flag); tells the host that the
  // edit ended without a run when it cannot be posted.
  void Start(int32_t flag);
  // The sources of the effect's last render, for the image callback.
  void KeepSources(edius::IHostImage* a, edius::IHostImage* b) REQUIRES(gPluginLock);

  void EditJob() override;
  void OnQuit() override;
  void OnEdit() override;
  void OnSetCurrentFrame(LPARAM frame) override;
  void OnPrjModified() override;

 private:
  explicit CCtsDlg(CCtsSample* effect);

  void RunEditSession();
  // Reads a part of the session's project into the effect's settings record
  // and loads it into the instance; the record keeps its bytes when the read
  // fails. False only without a session.
  bool ReadProjectFromGui(int32_t part) REQUIRES(gPluginLock);
  bool GetEditInfo(QlEditInfo* info);
  void UpdateEditTiming();
  T_ComRef<edius::ISequence> QuerySequence();
  // The host image the dialog shows for a frame of an input (borrowed).
  edius::IHostImage* GetSourceImage(uint32_t frame, int32_t input);
  void ReleaseCachedImages();
  void TellProjectChanged();
  // Operation 5 of the notification service: `ran` 1 after a run, 0 when
  // the edit was not started.
  void TellEditEnded(int32_t ran);
  void MoveHostTo(int64_t frame);
  // The in/out service's points; false without an answer.
  bool InOutPoints(int64_t* in, int64_t* out);
  template <class T>
  T* QueryService(const GUID& id);

  static int32_t EditNotifyCallback(QlNotify* notify);
  static int32_t EditImageCallback(QlImageRequest* request);
  static int32_t STDMETHODCALLTYPE HostEventCallback(uint32_t event, int64_t value, void* context);

  HINSTANCE module_;
  HWND parent_ = nullptr;
  CCtsSample* effect_;
  QlGuiHandle gui_ = nullptr;
  int32_t firstGeneration_ = 0;
  std::unique_ptr<MessageServiceWindow> window_;
  T_ComRef<edius::INotificationService> notification_;
  T_ComRef<edius::ICtsPlugInRenderer> renderer_;
  uint64_t context_ = 0;
  volatile uint8_t eventFlag_ = 0;
  volatile uint8_t started_ = 0;
  volatile int32_t eventValue_ = 0;
  T_ComRef<edius::IInOutService> inOut_;
  T_ComRef<edius::IPositionService> position_;
  T_ComRef<edius::IHostImage> sourceA_ GUARDED_BY(gPluginLock);
  T_ComRef<edius::IHostImage> sourceB_ GUARDED_BY(gPluginLock);
  int32_t length_ = 0;
  double frameRate_ = 25.0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double pixelAspect_ = 1.0;
  T_ComRef<edius::ISequence> sequence_;
  struct CachedImage {
    uint32_t frame = 0;
    T_ComRef<edius::IHostImage> image;
  };
  CachedImage cached_[2];
};

}  // namespace edius_ns

#endif  // EDIUS_EDIT_DIALOG_H
