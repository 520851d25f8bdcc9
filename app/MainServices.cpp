#include "app/MainServices.h"

#include "platform/PulseSoundVolume.h"
#include "platform/QtMediaPlayer.h"

TMainServices TMainServices::System()
{
    TMainServices s;
    s.Player = std::make_unique<TQtMediaPlayer>();
    s.Preview = std::make_unique<TQtMediaPlayer>();
    s.Volume = std::make_unique<TPulseSoundVolume>();
    s.Power = CreateSystemPowerCommand();
    s.Autorun = CreateSystemAutorun();
    return s;
}
