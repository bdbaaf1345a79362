// Power-on: the one machine instance and its fresh state.
#include "machine/machine_state.h"

namespace machine {

MachineConfig::MachineConfig() : modes(DefaultModes()) {}

Machine theMachine;

bool IsValidGranularity(int kb) { return kb >= 1 && kb <= 64 && (kb & (kb - 1)) == 0; }

void PowerOn(const MachineConfig& config) {
  Wiring wiring = theMachine.wiring;
  theMachine = Machine{};
  theMachine.config = config;
  theMachine.wiring = wiring;
  ResetVideo();
}

}  // namespace machine
