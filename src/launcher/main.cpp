// The Quorbelin program: starts the application held by the shared library.
#include "application.h"

int main(int argc, char** argv)
{
    return lancerApplication(argc, argv);
}
