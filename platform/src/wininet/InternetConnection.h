// The handle InternetConnectW gives: one server and port, and the user and
// password its requests present. Nothing connects until a request is sent.
#pragma once

#include <string>
#include <utility>

#include "wininet/InternetSession.h"

namespace platform {
namespace wininet {

class InternetConnection final : public InternetHandle {
 public:
  // origin: "http://host:port", host checked (an IPv6 address in brackets).
  InternetConnection(InternetSession* session, std::string origin, std::string user, std::string password)
      : InternetHandle(Type::Connection, session),
        m_origin(std::move(origin)),
        m_user(std::move(user)),
        m_password(std::move(password)) {}

  const std::string& Agent() const { return static_cast<const InternetSession*>(Parent())->Agent(); }
  const std::string& Origin() const { return m_origin; }
  const std::string& User() const { return m_user; }
  const std::string& Password() const { return m_password; }

 private:
  const std::string m_origin;
  const std::string m_user;
  const std::string m_password;
};

}  // namespace wininet
}  // namespace platform
