#include "app/run.h"

int main(int argc, char** argv) {
  zelvora::run(argc, argv);
}
