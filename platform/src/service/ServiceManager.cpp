// The device's service manager: one process per device root (the one that
// holds <run>/services.lock), the host of every service library. Requests
// on its socket are read side by side, so a silent requester holds up
// nobody, and served one at a time as each is whole: services are loaded,
// initialised and unloaded on its one thread. Reports go to standard error
// (<run>/services.log).

#include "device/DeviceProcessSupport.h"
#include "device/ServiceLock.h"
#include "ipc/RequestPool.h"
#include "ipc/RunFiles.h"
#include "ipc/SocketIo.h"
#include "service/ServiceRegistration.h"
#include "service/ServiceWire.h"
#include "file/NameCompare.h"
#include "text/Utf.h"

#include <vocel/device.h>
#include <vocel/deviceprocess.h>
#include <vocel/services.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::service {

namespace {

typedef DWORD_PTR (*InitFunction)(DWORD_PTR context);
typedef BOOL (*DeinitFunction)(DWORD_PTR deviceContext);

// How often the manager looks whether its root is still there.
constexpr int kWatchMs = 1000;
// With no service running for this long, the manager ends; the next
// activation starts it again.
constexpr int kIdleEndMs = 10000;
constexpr int kBacklog = 16;

struct RunningService {
  ServiceRegistration registration;
  std::u16string library;
  HMODULE module = nullptr;
  DWORD_PTR deviceContext = 0;
  DeinitFunction deinit = nullptr;
  uint64_t number = 0;
};

FARPROC FindExport(HMODULE module, const std::u16string& prefix, const char16_t* suffix) {
  return GetProcAddressW(module, (prefix + suffix).c_str());
}

// A request is its header and the name's characters that it announces.
size_t RequestEnd(const std::string& bytes, bool* bad) {
  ServiceRequest request;
  if (bytes.size() < sizeof request)
    return 0;
  std::memcpy(&request, bytes.data(), sizeof request);
  if (request.magic != kServiceMagic || request.nameChars > kMaxNameChars) {
    *bad = true;
    return 0;
  }
  const size_t whole = sizeof request + request.nameChars * sizeof(char16_t);
  return bytes.size() >= whole ? whole : 0;
}

// Requests waiting at once; the header and the longest name.
constexpr ipc::RequestPool::Limits kRequestLimits = {
    16, sizeof(ServiceRequest) + kMaxNameChars * sizeof(char16_t), kMaxFrameMs};

class ServiceManager {
 public:
  explicit ServiceManager(int readyFd) : m_readyFd(readyFd) {}
  ~ServiceManager() { device::TellStarter(&m_readyFd, false); }

  int Run();

 private:
  bool Start();
  std::string Serve(const std::string& bytes);
  ServiceReply Answer(const ServiceRequest& request, const std::u16string& name, std::string* text);

  DWORD Activate(const std::u16string& name, uint64_t* number);
  DWORD Load(const ServiceRegistration& registration, RunningService* service);
  DWORD Deregister(uint64_t number);
  int Boot();
  std::string List() const;
  RunningService* FindByName(const std::u16string& name);
  RunningService* FindByDeviceName(const std::u16string& deviceName);

  int m_readyFd;
  ServiceLock m_lock{kManagerLock};
  std::string m_root = device::Root();
  std::string m_socketPath;
  int m_listening = -1;
  ipc::RequestPool m_requests{kRequestLimits, RequestEnd};
  std::vector<RunningService> m_running;
  uint64_t m_nextNumber = 1;
};

bool ServiceManager::Start() {
  if (!TakeTheRoot(&m_lock, &m_readyFd))
    return false;
  std::string folder;
  if (!ipc::EnsureRunSubfolder(kServiceFolder, &folder)) {
    ReportFromDeviceProcess("cannot make the socket folder of " + m_root);
    return false;
  }
  m_socketPath = folder + "/" + kSocketName;
  m_listening = ipc::BindListening(folder, m_socketPath, kBacklog);
  if (m_listening < 0) {
    ReportFromDeviceProcess("cannot listen at " + m_socketPath);
    return false;
  }
  device::TellStarter(&m_readyFd, true);
  return true;
}

int ServiceManager::Run() {
  if (!Start())
    return m_readyFd < 0 ? 0 : 1;
  uint64_t lastActiveMs = ipc::MonotonicMs();
  for (;;) {
    // A root that is gone ends the manager at once, touching nothing: it
    // may be being removed.
    if (!HostPathExists(m_root))
      _exit(0);
    std::vector<pollfd> watched = {{m_listening, POLLIN, 0}};
    m_requests.AddWatches(&watched);
    const int ready = poll(watched.data(), watched.size(), m_requests.TimeoutMs(kWatchMs));
    if (ready > 0 && (watched[0].revents & POLLIN))
      m_requests.Accept(m_listening);
    m_requests.Collect(watched, [this](const std::string& request) { return Serve(request); });
    const uint64_t now = ipc::MonotonicMs();
    if (ready > 0 || !m_running.empty())
      lastActiveMs = now;
    if (now - lastActiveMs >= kIdleEndMs) {
      // Gone from the folder first: a peer that connects now finds no one
      // and starts a new manager once the lock is free.
      unlink(m_socketPath.c_str());
      close(m_listening);
      return 0;
    }
  }
}

// One whole request (RequestEnd): its answer, the reply and its text.
std::string ServiceManager::Serve(const std::string& bytes) {
  ServiceRequest request;
  std::memcpy(&request, bytes.data(), sizeof request);
  std::u16string name(request.nameChars, u'\0');
  if (request.nameChars)
    std::memcpy(&name[0], bytes.data() + sizeof request, name.size() * sizeof(char16_t));
  std::string text;
  ServiceReply reply = Answer(request, name, &text);
  reply.textBytes = static_cast<uint32_t>(text.size());
  return std::string(reinterpret_cast<const char*>(&reply), sizeof reply) + text;
}

ServiceReply ServiceManager::Answer(const ServiceRequest& request, const std::u16string& name, std::string* text) {
  ServiceReply reply = {kServiceMagic, ERROR_SUCCESS, 0, 0, 0};
  uint64_t number = 0;
  switch (static_cast<ServiceCall>(request.call)) {
    case ServiceCall::Activate:
      reply.error = Activate(name, &number);
      reply.result = static_cast<int64_t>(number);
      break;
    case ServiceCall::GetHandle: {
      const RunningService* service = FindByDeviceName(name);
      reply.error = service ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
      reply.result = service ? static_cast<int64_t>(service->number) : 0;
      break;
    }
    case ServiceCall::Deregister:
      reply.error = Deregister(request.handle);
      break;
    case ServiceCall::List:
      *text = List();
      break;
    case ServiceCall::Boot:
      reply.result = Boot();
      break;
    default:
      reply.error = ERROR_INVALID_FUNCTION;
      break;
  }
  return reply;
}

DWORD ServiceManager::Activate(const std::u16string& name, uint64_t* number) {
  if (RunningService* running = FindByName(name)) {
    *number = running->number;
    return ERROR_SUCCESS;
  }
  ServiceRegistration registration;
  DWORD error = ReadServiceRegistration(name, &registration);
  if (error == ERROR_SUCCESS && FindByDeviceName(registration.DeviceName()))
    error = ERROR_ALREADY_EXISTS;
  RunningService service;
  if (error == ERROR_SUCCESS)
    error = Load(registration, &service);
  if (error != ERROR_SUCCESS) {
    ReportFromDeviceProcess("cannot activate " + ToUtf8(name) + ": error " + std::to_string(error));
    return error;
  }
  service.number = m_nextNumber++;
  m_running.push_back(service);
  *number = service.number;
  return ERROR_SUCCESS;
}

// Loads the library and calls its _Init; on any failure nothing stays loaded.
DWORD ServiceManager::Load(const ServiceRegistration& registration, RunningService* service) {
  service->registration = registration;
  DWORD error = ResolveServiceLibrary(registration.dll, &service->library);
  if (error != ERROR_SUCCESS)
    return error;
  service->module = LoadLibraryW(service->library.c_str());
  if (!service->module)
    return GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
  auto init = reinterpret_cast<InitFunction>(FindExport(service->module, registration.prefix, u"_Init"));
  service->deinit = reinterpret_cast<DeinitFunction>(FindExport(service->module, registration.prefix, u"_Deinit"));
  if (!init)
    error = ERROR_PROC_NOT_FOUND;
  else if (!(service->deviceContext = init(registration.context)))
    error = ERROR_DLL_INIT_FAILED;
  if (error != ERROR_SUCCESS)
    FreeLibrary(service->module);
  return error;
}

DWORD ServiceManager::Deregister(uint64_t number) {
  for (auto each = m_running.begin(); each != m_running.end(); ++each) {
    if (each->number != number)
      continue;
    if (each->deinit)
      each->deinit(each->deviceContext);
    FreeLibrary(each->module);
    m_running.erase(each);
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_HANDLE;
}

int ServiceManager::Boot() {
  for (const ServiceRegistration& registration : RegisteredServices()) {
    uint64_t number = 0;
    Activate(registration.name, &number);
  }
  return static_cast<int>(m_running.size());
}

std::string ServiceManager::List() const {
  std::string lines;
  for (const RunningService& service : m_running)
    lines += ToUtf8(service.registration.name) + "\t" + ToUtf8(service.registration.DeviceName()) + "\t" +
             ToUtf8(service.library) + "\n";
  return lines;
}

RunningService* ServiceManager::FindByName(const std::u16string& name) {
  for (RunningService& service : m_running) {
    if (NamesEqual(service.registration.name, name))
      return &service;
  }
  return nullptr;
}

RunningService* ServiceManager::FindByDeviceName(const std::u16string& deviceName) {
  for (RunningService& service : m_running) {
    if (NamesEqual(service.registration.DeviceName(), deviceName))
      return &service;
  }
  return nullptr;
}

}  // namespace

}  // namespace platform::service

namespace device {

int RunServiceManager(int readyFd) {
  platform::service::ServiceManager manager(readyFd);
  return manager.Run();
}

}  // namespace device
