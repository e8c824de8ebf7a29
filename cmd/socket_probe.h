#pragma once
// What a bench waiting for chips finds at the programmer: a chip, an empty socket, or no
// programmer at all (none attached, unplugged, or not the one FLASHET_PROGRAMMER names). The
// last one never becomes a chip by waiting, so the loop must not take it for an empty socket.
// Every core message of the probe is discarded: a wait of an hour must not fill the console.
namespace flashet::cmd {

enum class SocketState { kChip, kEmpty, kNoProgrammer };

// Opens the programmer once to see it is there, then reads the chip's signature at the slow
// clock. An empty socket can answer with a line stuck low or high: all 0x00 or all 0xFF is no
// chip. Throws the transport's error when hidport.so cannot be loaded.
SocketState ProbeSocket();

}  // namespace flashet::cmd
