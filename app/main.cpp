#include "app/QuelmApplication.h"

int main(int argc, char *argv[])
{
    TQuelmApplication app(argc, argv);
    return app.Run();
}
