<panel name="unterminated/>
