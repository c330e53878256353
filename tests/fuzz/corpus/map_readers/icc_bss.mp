Area                               Addr   Size   Decimal Bytes (Attributes)
--------------------------------   ----   ----   ------- ----- ------------
                            text   0068   0120 =    288. bytes (rel,con,rom)

      Addr  Global Symbol
     -----  --------------------------------
      0068  _main
      00A0  _delay

                             lit   0054   0014 =     20. bytes (rel,con,rom)

      Addr  Global Symbol
     -----  --------------------------------
      0054  __lit_start
      0054  _table
      0064  _limits
      0068  __lit_end
      0070  _after_end

                             bss   0100   0006 =      6. bytes (rel,con,ram)

      Addr  Global Symbol
     -----  --------------------------------
      0100  __bss_start
      0100  _counter
      0101  _ticks
      0103  _flags
      0106  __bss_end
      0110  _heap
