#include "platform/thread_stacks.h"

bool start_thread_with_stack(pthread_t *thread, void *(*fn)(void *), void *data, std::size_t bytes) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (bytes > 0) {
    std::size_t standard = 0;
    pthread_attr_getstacksize(&attributes, &standard);
    if (bytes > standard) pthread_attr_setstacksize(&attributes, bytes);
  }
  bool started = pthread_create(thread, &attributes, fn, data) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

uintptr_t native_stack_low_end() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void *low = nullptr;
  std::size_t size = 0;
  int got = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return got == 0 ? uintptr_t(low) : 0;
}
