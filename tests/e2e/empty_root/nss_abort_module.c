/* A name service module that ends any process that loads it: the C library loads the modules that
   /etc/nsswitch.conf names when a program looks a user, group, host or service up through it. Built
   without the C library (nothing for a static program's loader to find), it stops the process with an
   illegal instruction as soon as it is loaded. */
__attribute__((constructor)) static void endTheProcess(void) {
  __builtin_trap();
}
