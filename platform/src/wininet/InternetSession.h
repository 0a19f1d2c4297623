// The handle InternetOpenW gives: the agent named in every request made
// under it, and the time-outs its connections take unless they set their own.
#pragma once

#include <string>
#include <utility>

#include "wininet/InternetHandle.h"

namespace platform {
namespace wininet {

class InternetSession final : public InternetHandle {
 public:
  explicit InternetSession(std::string agent) : InternetHandle(Type::Session, nullptr), m_agent(std::move(agent)) {}

  const std::string& Agent() const { return m_agent; }

 private:
  const std::string m_agent;
};

}  // namespace wininet
}  // namespace platform
