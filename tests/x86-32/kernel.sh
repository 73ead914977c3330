# Sourced by the stages that run 32-bit x86 programs (i686, windows): how
# such a program can run on this machine.
#
#   runs_32_bit_natively        status 0 when the kernel itself runs 32-bit
#                               x86 code
#   i386_binfmt_entries         the enabled binfmt_misc entries that hand
#                               32-bit x86 programs to an interpreter
#   hand_i386_to_qemu           registers qemu-i386 for such programs when
#                               nothing handles them yet
#   remove_i386_binfmt          takes away what hand_i386_to_qemu added: the
#                               stage's EXIT trap calls it
#
# binfmt_misc is tried before the kernel's own loaders: while an entry for
# 32-bit x86 programs is registered, a program that starts proves nothing
# about the kernel.

binfmt_dir=/proc/sys/fs/binfmt_misc
# The ELF header of a 32-bit x86 executable or shared object, and the bits of
# it that count.
i386_elf_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_elf_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

i386_binfmt_entries() {
  local entry
  [ -r "$binfmt_dir/status" ] || return 0
  for entry in "$binfmt_dir"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    grep -qx enabled "$entry" 2>/dev/null || continue
    if grep -q '^magic 7f454c460101010000000000000000000200030' "$entry" ||
      grep -q '^interpreter .*qemu-i386' "$entry"; then
      echo "${entry##*/}"
    fi
  done
}

# Writes a minimal static 32-bit x86 program that exits with status 0.
write_i386_probe() {
  python3 - "$1" <<'PYTHON'
import struct, sys
code = bytes([0xB8, 1, 0, 0, 0, 0x31, 0xDB, 0xCD, 0x80])  # exit(0) through int 0x80
base = 0x08048000
size = 52 + 32 + len(code)
header = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack(
    "<HHIIIIIHHHHHH", 2, 3, 1, base + 84, 52, 0, 0, 52, 32, 1, 0, 0, 0)
program = struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
with open(sys.argv[1], "wb") as f:
    f.write(header + program + code)
PYTHON
  chmod +x "$1"
}

runs_32_bit_natively() {
  local probe status=0
  [ -z "$(i386_binfmt_entries)" ] || return 1
  probe=$(mktemp)
  write_i386_probe "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}

# Registers qemu-i386 for 32-bit x86 programs when nothing handles them yet,
# mounting binfmt_misc first when it is not mounted.  Says in one line what
# it did.  Fails when it cannot.
i386_binfmt_added=
i386_binfmt_mounted=
hand_i386_to_qemu() {
  local qemu
  qemu=$(command -v qemu-i386) || { echo "qemu-i386 is not installed"; return 1; }
  if [ -n "$(i386_binfmt_entries)" ]; then
    echo "32-bit x86 programs are handed to an emulator by binfmt_misc entry $(i386_binfmt_entries | tr '\n' ' ')(left as found)"
    return 0
  fi
  if ! mountpoint -q "$binfmt_dir"; then
    mount -t binfmt_misc binfmt_misc "$binfmt_dir" || { echo "cannot mount binfmt_misc"; return 1; }
    i386_binfmt_mounted=1
  fi
  # F: the kernel opens the interpreter now, so it works in any mount
  # namespace; P: the program sees its own name as argv[0].
  printf ':qemu-i386:M::%s:%s:%s:FP\n' "$i386_elf_magic" "$i386_elf_mask" "$qemu" \
    >"$binfmt_dir/register" || { echo "cannot register qemu-i386 with binfmt_misc"; return 1; }
  i386_binfmt_added=1
  echo "32-bit x86 programs are handed to $qemu through binfmt_misc entry qemu-i386, registered for this stage and removed at its end"
}

remove_i386_binfmt() {
  if [ -n "$i386_binfmt_added" ] && [ -e "$binfmt_dir/qemu-i386" ]; then
    echo -1 >"$binfmt_dir/qemu-i386"
    i386_binfmt_added=
  fi
  if [ -n "$i386_binfmt_mounted" ] && [ "$(ls "$binfmt_dir" | wc -l)" -le 2 ]; then
    umount "$binfmt_dir" 2>/dev/null || true
    i386_binfmt_mounted=
  fi
}
