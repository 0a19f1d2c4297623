<panel name="x" [0,0]/>
