#pragma once
// What a WebDAV call ended with, for the client tests: "ok", or the text of
// its failure, which the client always reports as a state error.
#include <gtest/gtest.h>

#include <string>

#include "src/qor/errors/qor_error.hpp"

namespace kv::qor::webdav_test {

template <typename Call>
std::string outcome(Call call) {
  try {
    call();
    return "ok";
  } catch (const QorError& e) {
    EXPECT_EQ(e.kind(), QorError::Kind::State);
    return e.what();
  }
}

}  // namespace kv::qor::webdav_test
